#!/usr/bin/env bash
# Runs the engine benchmarks and prints a summary: ns per stereo frame and real-time
# factor for each engine, best of several repetitions (a busy machine only slows
# runs down), and the ratios the performance goals are stated in.
# Usage: scripts/run-bench.sh [REPETITIONS]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
repetitions=${1:-7}
json="$root/build/release/bench/last-run.json"

"$root/build/release/bench/vesmire_bench" --benchmark_repetitions="$repetitions" --benchmark_min_time=0.3 \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>&1

/usr/bin/python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))
best = {}
for b in runs["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"]
    best[name] = min(best.get(name, float("inf")), b["ns_per_frame"])
ctx = runs["context"]
print(f"{ctx['date']}  {ctx['num_cpus']} CPUs at {ctx['mhz_per_cpu']} MHz (best of {runs['benchmarks'][0].get('repetitions', 1)} runs)")
print(f"{'engine':42} {'ns/frame':>9} {'x realtime':>11}")
for name, ns in best.items():
    print(f"{name:42} {ns:9.1f} {1e9 / ns / 48000:11.0f}")
for size in (64, 512):
    a = best[f"a/reference_engine/{size}"]
    b = best[f"b1/shipped_static/{size}"]
    c = best[f"c/juce_dsp_chorus_float/{size}"]
    print(f"block {size}: shipped is {a / b:.2f}x faster than the reference engine and costs {b / c:.2f}x the framework chorus per frame")
PY
