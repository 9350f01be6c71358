#!/usr/bin/env bash
# Measures what Vesmire costs and prints the summary: the built bundle as a host runs it,
# next to the chorus written plainly and the framework's own chorus, in one interleaved run
# (ns per stereo frame, and cycles at the processor's clock), then instructions per frame
# counted with callgrind for each of the engine's loops, the plain engine and the chorus.
# Usage: scripts/run-bench.sh [ROUNDS]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-200}
bench=$root/build/release/bench
out=$bench/last-run
mkdir -p "$out"

"$bench/vesmire_bundle_bench" "$rounds" --csv "$out/bundle.csv" >"$out/bundle.txt"

# Instructions per frame: the difference between two runs of different lengths, so start-up
# and preparation cancel out. Valgrind does not emulate AVX-512; the widest loop it can
# count is AVX2.
count() {
    local name=$1 which=$2 set=$3 blocks=$4
    VESMIRE_INSTRUCTION_SET=$set valgrind --tool=callgrind --callgrind-out-file="$out/$name-$blocks.callgrind" \
        "$bench/vesmire_cost_probe" "$which" "$blocks" 512 >"$out/$name-$blocks.txt" 2>/dev/null
}
for probe in "engine-avx2 engine avx2" "engine-sse2 engine sse2" "reference reference sse2" "chorus chorus sse2"; do
    read -r name which set <<<"$probe"
    count "$name" "$which" "$set" 100
    count "$name" "$which" "$set" 300
done

/usr/bin/python3 "$root/scripts/bench_summary.py" "$out"
