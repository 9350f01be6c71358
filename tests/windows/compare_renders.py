#!/usr/bin/python3
"""Compares a render made by the Windows build with one made by the Linux build.

Prints how many samples are bit-identical and the largest absolute difference;
exits non-zero when that difference reaches the tolerance, or when either render
is not a real render of the input (wrong shape, non-finite, or the input unchanged).
usage: compare_renders.py LABEL INPUT.wav WINDOWS.wav LINUX.wav
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from wavfile import read_float

# The C runtimes may round sin/cos/pow differently in the last bit, nothing more.
TOLERANCE = 1e-6


def main(label, input_path, windows_path, linux_path):
    in_rate, source = read_float(input_path)
    renders = {}
    for name, path in (("windows", windows_path), ("linux", linux_path)):
        rate, samples = read_float(path)
        problems = []
        if rate != in_rate or samples.shape != source.shape:
            problems.append(f"{rate} Hz {samples.shape}, input is {in_rate} Hz {source.shape}")
        elif not np.all(np.isfinite(samples)):
            problems.append("non-finite samples")
        elif np.array_equal(samples, source):
            problems.append("the input came back unchanged")
        if problems:
            print(f"{label}: FAIL: {name} render {path}: {'; '.join(problems)}")
            return 1
        renders[name] = samples

    win, lin = renders["windows"], renders["linux"]
    identical = int(np.count_nonzero(win.view(np.uint32) == lin.view(np.uint32)))
    total = win.size
    largest = float(np.max(np.abs(win.astype(np.float64) - lin.astype(np.float64))))
    verdict = "ok" if largest < TOLERANCE else f"FAIL (tolerance {TOLERANCE:g})"
    print(f"{label}: {identical} of {total} samples bit-identical ({100.0 * identical / total:.4f}%), "
          f"largest difference {largest:.3g}: {verdict}")
    return 0 if largest < TOLERANCE else 1


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__.strip().splitlines()[-1])
    sys.exit(main(*sys.argv[1:]))
