#!/usr/bin/env python3
"""Test audio for the render tool's tests.

make_test_audio.py DIR            writes stereo.wav, stereo.flac, mono.aiff, three.wav, garbage.wav,
                                  and rate-<N>.wav at 999, 1000, 655350, 655351, 1000000 and 1000001 Hz
make_test_audio.py --long F SECONDS  writes a stereo 48 kHz file of that length
make_test_audio.py --compare A B  exits 0 if B has A's length and channels but differs from it
make_test_audio.py --describe F   prints "<n> channel(s) <bits>-bit <rate> Hz <frames> frames"
make_test_audio.py --first-difference A B  prints the first frame at which two files of one format differ, or "none"
make_test_audio.py --silent F     exits 0 if every sample of the WAV file F is zero
make_test_audio.py --same-pcm24 A B  exits 0 if the 24-bit files A and B (WAV, AIFF or FLAC,
                                  by their contents) hold the same samples
"""
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import aifc
import math
import os
import struct
import subprocess
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from wavfile import read_chunks  # noqa: E402


def tone(n, rate, f, phase=0.0):
    return [0.4 * math.sin(2 * math.pi * f * i / rate + phase) for i in range(n)]


def frames(channels, order):
    """16-bit samples interleaved frame by frame, in the given byte order."""
    data = bytearray()
    for i in range(len(channels[0])):
        for ch in channels:
            data += struct.pack(order + "h", int(ch[i] * 32767))
    return bytes(data)


def write_pcm16(module, order, path, channels, rate):
    """A 16-bit file through the standard library's wave or aifc writer, which share one interface."""
    with module.open(path, "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames(channels, order))


def write_wav(path, channels, rate):
    write_pcm16(wave, "<", path, channels, rate)


def write_aiff(path, channels, rate):
    write_pcm16(aifc, ">", path, channels, rate)


def read_frames(path):
    """(channels, bits, rate, frames, raw sample bytes) of a WAV file, float or PCM."""
    fmt, raw = read_chunks(path)
    _, channels, rate, _, align, bits = struct.unpack("<HHIIHH", fmt[:16])
    return channels, bits, rate, len(raw) // align, raw


def pcm24(path):
    """The raw 24-bit little-endian samples of a WAV, AIFF or FLAC file, told apart by their bytes."""
    with open(path, "rb") as f:
        magic = f.read(12)
    if magic[:4] == b"fLaC":
        return subprocess.run(["flac", "--silent", "--decode", "--stdout", "--force-raw-format", "--endian=little", "--sign=signed", path],
                              check=True, capture_output=True).stdout
    if magic[:4] == b"FORM" and magic[8:12] == b"AIFF":
        with aifc.open(path, "rb") as a:
            if a.getsampwidth() != 3:
                raise SystemExit(f"{path}: {a.getsampwidth() * 8}-bit, not 24-bit")
            big = a.readframes(a.getnframes())
        return b"".join(big[i:i + 3][::-1] for i in range(0, len(big), 3))
    channels, bits, _, _, raw = read_frames(path)
    if bits != 24:
        raise SystemExit(f"{path}: {bits}-bit, not 24-bit")
    return raw


def main():
    if sys.argv[1] == "--long":
        import numpy as np
        from wavfile import write_float
        rate, frames = 48000, int(float(sys.argv[3]) * 48000)
        t = np.arange(frames) / rate
        write_float(sys.argv[2], rate, np.stack([0.4 * np.sin(2 * np.pi * 440 * t), 0.4 * np.sin(2 * np.pi * 660 * t)], axis=1))
        return 0
    if sys.argv[1] == "--silent":
        return 0 if not any(read_frames(sys.argv[2])[4]) else 1
    if sys.argv[1] == "--same-pcm24":
        return 0 if pcm24(sys.argv[2]) == pcm24(sys.argv[3]) else 1
    if sys.argv[1] == "--compare":
        a, b = read_frames(sys.argv[2]), read_frames(sys.argv[3])
        same_shape = a[0] == b[0] and a[3] == b[3]
        return 0 if same_shape and a[4] != b[4] else 1
    if sys.argv[1] == "--first-difference":
        a, b = read_frames(sys.argv[2]), read_frames(sys.argv[3])
        align = len(a[4]) // a[3]
        first = next((i for i in range(min(a[3], b[3])) if a[4][i * align:(i + 1) * align] != b[4][i * align:(i + 1) * align]), None)
        print("none" if first is None else first)
        return 0
    if sys.argv[1] == "--describe":
        channels, bits, rate, frames, _ = read_frames(sys.argv[2])
        print(f"{channels} channel{'s' if channels != 1 else ''} {bits}-bit {rate} Hz {frames} frames")
        return 0

    d = sys.argv[1]
    write_wav(os.path.join(d, "stereo.wav"), [tone(48000, 48000, 440), tone(48000, 48000, 660, 1.0)], 48000)
    write_aiff(os.path.join(d, "mono.aiff"), [tone(22050, 22050, 330)], 22050)
    write_wav(os.path.join(d, "three.wav"), [tone(4800, 48000, 440)] * 3, 48000)
    # The plug-in plays from 1 kHz to 1 MHz; these sit at and just beyond both ends.
    for rate in (999, 1000, 655350, 655351, 1000000, 1000001):
        write_wav(os.path.join(d, f"rate-{rate}.wav"), [tone(2000, rate, rate / 40)] * 2, rate)
    with open(os.path.join(d, "garbage.wav"), "wb") as f:
        f.write(b"RIFF this is not audio at all" * 10)
    subprocess.run(["flac", "--silent", "--force", "-o", os.path.join(d, "stereo.flac"), os.path.join(d, "stereo.wav")], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
