#!/usr/bin/env python3
"""Writes the demo input: a few seconds of chords and plucked notes, stereo, 48 kHz, 24-bit.

Only the standard library, and a fixed seed, so every run writes the same bytes.
"""
import math
import random
import struct
import sys
import wave

RATE = 48000
SECONDS = 6.0
rng = random.Random(20261213)


def note(name):
    """Frequency of a note such as 'A4' or 'F#3'."""
    semitones = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    pitch, octave = name[:-1], int(name[-1])
    offset = semitones[pitch[0]] + (1 if "#" in pitch else 0) - (1 if pitch.endswith("b") else 0)
    return 440.0 * 2.0 ** ((offset + 12 * (octave - 4)) / 12.0)


def add_pad(out, start, length, freqs, level):
    """A soft, slightly detuned pad chord with a slow attack and release."""
    n0, n1 = int(start * RATE), int((start + length) * RATE)
    attack, release = int(0.25 * RATE), int(0.6 * RATE)
    for f in freqs:
        for detune, pan in ((0.998, 0.3), (1.002, 0.7)):
            w = 2.0 * math.pi * f * detune / RATE
            phase = rng.random() * 2.0 * math.pi
            for n in range(n0, min(n1, len(out[0]))):
                k = n - n0
                env = min(1.0, k / attack, (n1 - n) / release)
                # Three harmonics give the chord some body without harshness.
                s = math.sin(w * k + phase) + 0.35 * math.sin(2 * (w * k + phase)) + 0.15 * math.sin(3 * (w * k + phase))
                out[0][n] += level * env * s * (1.0 - pan)
                out[1][n] += level * env * s * pan


def add_pluck(out, start, freq, level, pan):
    """A Karplus-Strong plucked string."""
    period = max(2, int(round(RATE / freq)))
    line = [rng.uniform(-1.0, 1.0) for _ in range(period)]
    n0 = int(start * RATE)
    length = int(1.8 * RATE)
    for k in range(length):
        n = n0 + k
        if n >= len(out[0]):
            break
        i = k % period
        s = line[i]
        line[i] = 0.4985 * (line[i] + line[(i + 1) % period])
        out[0][n] += level * s * (1.0 - pan)
        out[1][n] += level * s * pan


def main(path):
    frames = int(SECONDS * RATE)
    out = [[0.0] * frames, [0.0] * frames]

    chords = [["C3", "E3", "G3", "B3"], ["A2", "C3", "E3", "G3"], ["F2", "A2", "C3", "E3"], ["G2", "B2", "D3", "F3"]]
    for i, chord in enumerate(chords):
        add_pad(out, i * 1.5, 1.7, [note(n) for n in chord], 0.045)

    melody = ["E4", "G4", "B4", "C5", "E5", "C5", "A4", "G4", "F4", "A4", "C5", "E5", "D5", "B4", "G4", "F4"]
    for i, name in enumerate(melody):
        add_pluck(out, 0.05 + i * 0.375, note(name), 0.32, 0.25 + 0.5 * ((i * 5) % 7) / 6.0)

    peak = max(max(abs(x) for x in ch) for ch in out)
    scale = 0.7 / peak  # leave headroom: about -3 dBFS

    with wave.open(path, "wb") as f:
        f.setnchannels(2)
        f.setsampwidth(3)
        f.setframerate(RATE)
        data = bytearray()
        for n in range(frames):
            for ch in out:
                v = int(round(ch[n] * scale * 8388607.0))
                data += struct.pack("<i", v)[:3]
        f.writeframes(bytes(data))


if __name__ == "__main__":
    main(sys.argv[1])
