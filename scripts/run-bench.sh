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

# Instructions per frame: the difference between two runs of 51,200 and 153,600 frames, so
# start-up and preparation cancel out. Valgrind does not emulate AVX-512; the widest loop it
# can count is AVX2. The bundle is counted as a host calls it, at four block lengths.
count() {
    local name=$1 which=$2 set=$3 size=$4 frames
    for frames in 51200 153600; do
        VESMIRE_INSTRUCTION_SET=$set valgrind --tool=callgrind --callgrind-out-file="$out/$name-$frames.callgrind" \
            "$bench/vesmire_cost_probe" "$which" $((frames / size)) "$size" >"$out/$name-$frames.txt" 2>/dev/null
    done
}
for probe in "engine-avx2 engine avx2 512" "engine-sse2 engine sse2 512" "reference reference sse2 512" "chorus chorus sse2 512" \
    "bundle-512 bundle avx2 512" "bundle-64 bundle avx2 64" "bundle-32 bundle avx2 32" "bundle-1 bundle avx2 1"; do
    read -r name which set size <<<"$probe"
    count "$name" "$which" "$set" "$size"
done

/usr/bin/python3 "$root/scripts/bench_summary.py" "$out"
