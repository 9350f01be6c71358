#!/usr/bin/python3
"""Writes the comparison input: 4 s of stereo noise and tones at 48 kHz, 32-bit float.

A fixed seed, so every run writes the same bytes.
usage: make_signal.py OUTPUT.wav
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from wavfile import write_float

RATE = 48000
SECONDS = 4.0


def main(path):
    rng = np.random.default_rng(20240611)
    t = np.arange(int(RATE * SECONDS)) / RATE
    # Different tones per side, so the two channels take different paths.
    left = 0.25 * np.sin(2 * np.pi * 220.0 * t) + 0.12 * np.sin(2 * np.pi * 1375.0 * t)
    right = 0.25 * np.sin(2 * np.pi * 330.0 * t + 0.7) + 0.1 * np.sin(2 * np.pi * 5120.0 * t)
    noise = 0.08 * rng.standard_normal((t.size, 2))
    # A silent gap and a loud burst exercise the tails and the upper range.
    signal = np.stack([left, right], axis=1) + noise
    signal[int(1.5 * RATE):int(1.75 * RATE)] = 0.0
    signal[int(3.0 * RATE):int(3.1 * RATE)] *= 2.5
    write_float(path, RATE, np.clip(signal, -1.0, 1.0).astype(np.float32))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(sys.argv[1])
