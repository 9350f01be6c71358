#!/usr/bin/env bash
# Runs the engine benchmarks and prints a summary: ns per stereo frame and real-time
# factor for each engine, best of several repetitions, and the goal ratios.
# Usage: scripts/run-bench.sh [REPETITIONS]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repetitions=${1:-7}
json="$root/build/release/bench/last-run.json"

"$root/build/release/bench/vesmire_bench" --benchmark_repetitions="$repetitions" --benchmark_min_time=0.3 \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>&1

/usr/bin/python3 "$root/scripts/bench_summary.py" "$json"
