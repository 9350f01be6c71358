#!/usr/bin/env python3
"""Summarises a Google Benchmark JSON run of vesmire_bench: ns per stereo frame and real-time
factor per engine, best of the repetitions (a busy machine only slows runs down), and the
ratios the performance goals are stated in."""
import json
import sys


def main(path):
    runs = json.load(open(path))
    best = {}
    for b in runs["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"]
        best[name] = min(best.get(name, float("inf")), b["ns_per_frame"])
    ctx = runs["context"]
    repetitions = runs["benchmarks"][0].get("repetitions", 1)
    print(f"{ctx['date']}  {ctx['num_cpus']} CPUs at {ctx['mhz_per_cpu']} MHz (best of {repetitions} runs)")
    print(f"{'engine':42} {'ns/frame':>9} {'x realtime':>11}")
    for name, ns in best.items():
        print(f"{name:42} {ns:9.1f} {1e9 / ns / 48000:11.0f}")
    for size in (64, 512):
        a = best[f"a/reference_engine/{size}"]
        b = best[f"p1/processor_static/{size}"]
        c = best[f"c/juce_dsp_chorus_float/{size}"]
        print(f"block {size}: the plug-in is {a / b:.2f}x faster than the reference engine "
              f"and costs {b / c:.2f}x the framework chorus per frame")


if __name__ == "__main__":
    main(sys.argv[1])
