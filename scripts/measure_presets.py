#!/usr/bin/python3
"""Measures what each factory preset does to the sound, the figures its values were
chosen by: renders test signals through the built plug-in with each preset and prints
a Markdown table.

  sweep      peak pitch deviation of the chorus copies, in cents (a 1 kHz tone through
             the preset with Blend at 100 and no cross-feed, its instantaneous frequency)
  level      output level against the input, dB RMS (pink noise, the same in both channels)
  width      correlation of left and right for that mono noise (1 is mono)
  low side   left-minus-right below 150 Hz against the input there, dB (how much of the
             low end the chorus spreads out of the centre)

Usage: measure_presets.py RENDER_TOOL VST3_BUNDLE TABLE.json WORK_DIR
"""
import json
import math
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wavfile import read_float, write_float  # noqa: E402

RATE = 48000
SECONDS = 12
BPM = 120


def pink_noise(frames, seed=7):
    white = np.fft.rfft(np.random.default_rng(seed).standard_normal(frames))
    freqs = np.fft.rfftfreq(frames, 1 / RATE)
    white[1:] /= np.sqrt(freqs[1:])
    white[0] = 0
    noise = np.fft.irfft(white, frames)
    return (0.1 * noise / np.sqrt(np.mean(noise ** 2))).astype(np.float32)


def render(tool, bundle, preset, source, out, *extra):
    subprocess.run([tool, "--quiet", "--plugin", bundle, "--preset", preset, "--bpm", str(BPM), *extra, source, out], check=True)
    return read_float(out)[1]


def cents_deviation(signal, frequency):
    spectrum = np.fft.fft(signal)
    spectrum[len(spectrum) // 2 + 1:] = 0
    spectrum[1:len(spectrum) // 2] *= 2
    phase = np.unwrap(np.angle(np.fft.ifft(spectrum)))
    instantaneous = np.diff(phase) * RATE / (2 * math.pi)
    # Smooth over a millisecond and leave out the ends, where the transform wraps.
    smooth = np.convolve(instantaneous, np.ones(48) / 48, mode="valid")[RATE:-RATE]
    return 1200 * np.log2(np.max(np.abs(smooth - frequency)) / frequency + 1)


def low_band(x):
    spectrum = np.fft.rfft(x, axis=0)
    spectrum[np.fft.rfftfreq(x.shape[0], 1 / RATE) > 150] = 0
    return np.fft.irfft(spectrum, x.shape[0], axis=0)


def db(ratio):
    return 10 * math.log10(ratio) if ratio > 0 else -math.inf


def main(tool, bundle, table, work):
    os.makedirs(work, exist_ok=True)
    frames = SECONDS * RATE
    tone = (0.3 * np.sin(2 * math.pi * 1000 * np.arange(frames) / RATE)).astype(np.float32)
    noise = pink_noise(frames)
    write_float(os.path.join(work, "tone.wav"), RATE, np.stack([tone, tone], axis=1))
    write_float(os.path.join(work, "noise.wav"), RATE, np.stack([noise, noise], axis=1))
    skip = RATE  # leave the first second, while the delay lines fill

    print("| Preset | sweep (cents) | level (dB) | width (L/R correlation) | low side (dB) |")
    print("|---|---|---|---|---|")
    for preset in json.load(open(table, encoding="utf-8"))["presets"]:
        name = preset["name"]
        wet = render(tool, bundle, name, os.path.join(work, "tone.wav"), os.path.join(work, "wet.wav"), "--set", "blend=100", "--set", "crossoverLevel=0")
        out = render(tool, bundle, name, os.path.join(work, "noise.wav"), os.path.join(work, "out.wav"))[skip:]
        reference = noise[skip:]
        level = db(np.mean(out ** 2) / np.mean(reference ** 2))
        width = np.corrcoef(out[:, 0], out[:, 1])[0, 1]
        low = low_band(out)
        low_side = db(np.mean((low[:, 0] - low[:, 1]) ** 2) / np.mean(low_band(reference[:, None])[:, 0] ** 2))
        level = round(level, 1) or 0.0  # no "-0.0"
        print(f"| {name} | {cents_deviation(wet[:, 0], 1000):.1f} | {level:+.1f} | {width:.2f} | {low_side:.0f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
