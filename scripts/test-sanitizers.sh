#!/usr/bin/env bash
# Runs the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, fuzzes
# the state restore, and runs the thread stress test under ThreadSanitizer.
# Usage: scripts/test-sanitizers.sh [FUZZ_SECONDS]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzz_seconds=${1:-60}
cd "$root"

scripts/install-deps.sh build test sanitizers

# Line tables are enough for readable reports and far cheaper to build than full
# debug information; the host tools, which only load the bundle, stay out.
clang_tree=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
    -DVESMIRE_FORMATS=VST3 -DVESMIRE_BUILD_TESTS=ON -DVESMIRE_BUILD_BENCH=OFF -DVESMIRE_BUILD_TOOLS=OFF)

# One instrumented tree serves the suite and the fuzzer.
start=$SECONDS
scripts/build.sh asan -- "${clang_tree[@]}" -DVESMIRE_SANITIZE=address,undefined -DVESMIRE_FUZZ=ON
echo "test-sanitizers: asan tree built in $((SECONDS - start)) s"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/run-tests.sh asan

# The state fuzzer: seeded with real states and the edge cases, bounded in time;
# one second per input at most and a memory ceiling, so a hang or a balloon fails too.
corpus=build/asan/state-corpus
seeds=build/asan/state-seeds
mkdir -p "$corpus"
/usr/bin/python3 tests/processor/make_state_seeds.py "$seeds"
echo "test-sanitizers: fuzzing the state restore for ${fuzz_seconds} s"
build/asan/tests/processor/vesmire_state_fuzzer "$corpus" "$seeds" -max_total_time="$fuzz_seconds" -timeout=1 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix=build/asan/ 2>build/asan/fuzz.log \
    || { tail -n 60 build/asan/fuzz.log >&2; echo "test-sanitizers: the state fuzzer failed" >&2; exit 1; }
grep -E "^stat::(number_of_executed_units|peak_rss_mb|new_units_added)" build/asan/fuzz.log || true
echo "test-sanitizers: corpus holds $(ls "$corpus" | wc -l) inputs"

# ThreadSanitizer: the processor's stress and teardown tests, and the built bundle hosted
# while the host's other thread saves, restores and reconfigures it, races it and removes it.
start=$SECONDS
scripts/build.sh tsan vesmire_thread_stress_tests vesmire_host_tests -- "${clang_tree[@]}" -DVESMIRE_SANITIZE=thread
echo "test-sanitizers: tsan tree built in $((SECONDS - start)) s"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/processor/tsan.supp"
scripts/with-desktop.sh build/tsan/tests/processor/vesmire_thread_stress_tests
scripts/with-desktop.sh build/tsan/tests/host/vesmire_host_tests --gtest_filter='Concurrency.*:SampleAccurateAutomation.*:Hosts/HostileHost.*'
