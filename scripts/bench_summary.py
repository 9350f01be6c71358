#!/usr/bin/env python3
"""Prints the summary of a scripts/run-bench.sh run: the interleaved timing through the
built bundle with cycles per frame at the processor's clock, the ratios the performance
goals are stated in, and callgrind's instructions per frame.
Usage: bench_summary.py DIR"""
import csv
import datetime
import pathlib
import platform
import re
import sys

def clock_mhz():
    for line in open("/proc/cpuinfo"):
        if line.startswith("cpu MHz"):
            return float(line.split(":")[1])
    return None


def processor_name():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":")[1].strip()
    return platform.processor()


def instructions(directory, name, frames):
    text = (directory / f"{name}-{frames}.callgrind").read_text()
    return int(re.search(r"^summary:\s+(\d+)", text, re.M).group(1))


def instructions_per_frame(directory, name):
    return (instructions(directory, name, 153600) - instructions(directory, name, 51200)) / (153600 - 51200)


def main(directory):
    directory = pathlib.Path(directory)
    rows = list(csv.DictReader(open(directory / "bundle.csv")))
    mhz = clock_mhz()
    print(f"{datetime.date.today()}  {processor_name()}, {sum(1 for l in open('/proc/cpuinfo') if l.startswith('processor'))} "
          f"CPUs at {mhz:.0f} MHz; 48 kHz stereo, blocks of 512, median of the interleaved rounds")
    print(f"{'engine':72} {'ns/frame':>9} {'cycles':>7}")
    for row in rows:
        ns = float(row["median_ns_per_frame"])
        print(f"{row['engine']:72} {ns:9.1f} {ns * mhz / 1000:7.0f}")
    print()
    ratios = (directory / "bundle.txt").read_text().strip().split("\n\n")[-1]
    print(ratios)
    print()
    print("instructions per stereo frame (callgrind, blocks of 512):")
    for name, label in (("reference", "the chorus written plainly"), ("engine-avx2", "Vesmire's engine, AVX2 loop"),
                        ("engine-sse2", "Vesmire's engine, SSE2 loop"), ("chorus", "juce::dsp::Chorus<float>")):
        print(f"  {label:40} {instructions_per_frame(directory, name):7.1f}")
    print("instructions per stereo frame through the built bundle, as a host calls it (callgrind, AVX2 loop):")
    at512 = instructions_per_frame(directory, "bundle-512")
    for size in (512, 64, 32, 1):
        per_frame = instructions_per_frame(directory, f"bundle-{size}")
        print(f"  blocks of {size:3}{'':27} {per_frame:7.1f}  ({per_frame / at512:.2f}x blocks of 512)")


if __name__ == "__main__":
    main(sys.argv[1])
