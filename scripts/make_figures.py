#!/usr/bin/env python3
"""Makes the user guide's plots from renders of the built plug-in (never from formulas):

  docs/frequency-response.png  wet and dry paths at default settings, from impulse renders
  docs/delay-sweep.png         left and right delay over two oscillator cycles, sine and triangle
  docs/spectrogram.png         the demo before and after

Usage: make_figures.py RENDER_TOOL BUNDLE WORK_DIR DOCS_DIR DEMO_INPUT DEMO_OUTPUT
"""
import os
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wavfile import read_float, write_float  # noqa: E402

RATE = 48000
BLUE, ORANGE = "#2b8cbe", "#e6550d"


def render(tool, bundle, source, target, *settings):
    args = [tool, "--quiet", "--plugin", bundle, source, target]
    for s in settings:
        args += ["--set", s]
    subprocess.run(args, check=True)
    return read_float(target)[1]


def style(ax, title):
    ax.set_title(title, fontsize=11)
    ax.grid(True, which="both", alpha=0.25)


def frequency_response(tool, bundle, work, docs):
    impulse = np.zeros((RATE, 2), dtype=np.float32)
    impulse[0, :] = 1.0
    source = os.path.join(work, "impulse.wav")
    write_float(source, RATE, impulse)
    # blend 0 leaves the dry path alone, blend 100 the wet path; no cross-feed, so the
    # left output is the left channel's own response.
    dry = render(tool, bundle, source, os.path.join(work, "dry.wav"), "blend=0", "crossoverLevel=0")
    wet = render(tool, bundle, source, os.path.join(work, "wet.wav"), "blend=100", "crossoverLevel=0", "depth=0")

    freqs = np.fft.rfftfreq(RATE, 1.0 / RATE)
    fig, ax = plt.subplots(figsize=(8, 4.2), dpi=100)
    for signal, label, colour in ((dry[:, 0], "dry path (blend 0)", BLUE), (wet[:, 0], "wet path (blend 100, depth 0)", ORANGE)):
        magnitude = 20 * np.log10(np.maximum(np.abs(np.fft.rfft(signal)), 1e-9))
        ax.semilogx(freqs[1:], magnitude[1:], label=label, color=colour, linewidth=1.8)
    ax.set_xlim(20, 24000)
    ax.set_ylim(-36, 12)
    ax.set_xlabel("frequency (Hz)")
    ax.set_ylabel("gain (dB)")
    ax.legend(loc="lower center")
    style(ax, "Frequency response at default settings, left channel\n(wet path with no cross-feed and the delay held still; measured from impulse renders)")
    fig.tight_layout()
    fig.savefig(os.path.join(docs, "frequency-response.png"))
    plt.close(fig)


def delay_sweep(tool, bundle, work, docs):
    """Clicks every 10 ms through the wet path; each echo's arrival gives the delay."""
    spacing = RATE // 100
    seconds = 2.0  # two cycles at 1 Hz
    clicks = np.zeros((int(RATE * seconds), 2), dtype=np.float32)
    clicks[::spacing, :] = 1.0
    source = os.path.join(work, "clicks.wav")
    write_float(source, RATE, clicks)

    fig, axes = plt.subplots(1, 2, figsize=(10, 4), dpi=100, sharey=True)
    for ax, shape in zip(axes, ("sine", "triangle")):
        switches = ["sine=1", "triangle=0"] if shape == "sine" else ["sine=0", "triangle=1"]
        out = render(tool, bundle, source, os.path.join(work, f"sweep-{shape}.wav"),
                     "blend=100", "crossoverLevel=0", "modRate=1", "lowCut=20", "antialiasFrequency=20000", *switches)
        for channel, label, colour in ((0, "left", BLUE), (1, "right", ORANGE)):
            times, delays = [], []
            for start in range(0, len(out) - spacing, spacing):
                window = np.abs(out[start + int(0.003 * RATE):start + spacing, channel])
                peak = int(np.argmax(window))
                # Parabolic interpolation around the peak for sub-sample timing.
                if 0 < peak < len(window) - 1:
                    a, b, c = window[peak - 1], window[peak], window[peak + 1]
                    peak += 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0.0
                delays.append((peak + int(0.003 * RATE)) * 1000.0 / RATE)
                times.append(start / RATE)
            ax.plot(times, delays, label=label, color=colour, linewidth=1.8)
        ax.set_xlabel("time (s)")
        ax.set_ylim(6.2, 7.95)
        ax.legend(loc="upper center", ncol=2)
        style(ax, f"{shape.capitalize()} oscillator, 1 Hz, depth 600 µs")
    axes[0].set_ylabel("measured delay of the wet path (ms)")
    fig.suptitle("Delay-time sweep: left and right half a cycle apart (measured from click renders)", fontsize=11)
    fig.tight_layout()
    fig.savefig(os.path.join(docs, "delay-sweep.png"))
    plt.close(fig)


def spectrogram(docs, demo_in, demo_out):
    fig, axes = plt.subplots(1, 2, figsize=(10, 4), dpi=100, sharey=True)
    for ax, path, title in ((axes[0], demo_in, "Demo input"), (axes[1], demo_out, "Through Vesmire (default settings)")):
        rate, samples = read_any(path)
        mono = samples.mean(axis=1)
        ax.specgram(mono, NFFT=2048, Fs=rate, noverlap=1536, cmap="magma", vmin=-120, vmax=-20)
        ax.set_ylim(0, 3000)
        ax.set_xlabel("time (s)")
        style(ax, title)
    axes[0].set_ylabel("frequency (Hz)")
    fig.tight_layout()
    fig.savefig(os.path.join(docs, "spectrogram.png"))
    plt.close(fig)


def read_any(path):
    """A WAV file as floats: 32-bit float, or 16/24-bit PCM."""
    try:
        return read_float(path)
    except ValueError:
        import wave

        with wave.open(path) as w:
            width, channels, rate = w.getsampwidth(), w.getnchannels(), w.getframerate()
            raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8)
        if width == 3:
            padded = np.zeros((len(raw) // 3, 4), dtype=np.uint8)
            padded[:, 1:] = raw.reshape(-1, 3)
            values = padded.view("<i4").ravel() / 2.0 ** 31
        else:
            values = raw.view("<i2") / 2.0 ** 15
        return rate, values.reshape(-1, channels).astype(np.float32)


def main(tool, bundle, work, docs, demo_in, demo_out):
    os.makedirs(work, exist_ok=True)
    os.makedirs(docs, exist_ok=True)
    frequency_response(tool, bundle, work, docs)
    delay_sweep(tool, bundle, work, docs)
    spectrogram(docs, demo_in, demo_out)


if __name__ == "__main__":
    main(*sys.argv[1:7])
