#!/usr/bin/python3
"""Audio for the tests that run Vesmire in other programs, and the comparison of what
those programs give back with vesmire-render's output.

host_audio.py signal FILE.wav
    writes two seconds of stereo test material at 48 kHz, 32-bit float: tones that differ
    per channel and a burst of noise
host_audio.py compare RECEIVED.wav EXPECTED.wav [OTHER.wav]
    exits 0 when both hold the same samples, bit for bit, and says how many were compared;
    otherwise prints the largest difference. With OTHER, also checks that RECEIVED differs
    from it (what the plug-in gives at other settings)

A host runs the plug-in for a while before what it records (JACK clients from when they start,
a DAW through its pre-roll), and the oscillator sweeps all the while, so what comes back is
vesmire-render's output only after the same number of frames of silence: the lead. find_lead
finds it from the audio alone, over the whole range a host can have run the plug-in.
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from wavfile import read_float, write_float  # noqa: E402

RATE = 48000


def material(seed=19):
    """Two seconds of stereo, frames x channels in float32; the seed picks the noise."""
    t = np.arange(2 * RATE) / RATE
    rng = np.random.default_rng(seed)
    burst = np.where((t > 0.9) & (t < 1.1), 0.15 * rng.standard_normal(t.size), 0.0)
    left = 0.3 * np.sin(2 * math.pi * 220 * t) + 0.2 * np.sin(2 * math.pi * 331 * t) + burst
    right = 0.3 * np.sin(2 * math.pi * 277 * t + 1.0) + 0.1 * np.sin(2 * math.pi * 1500 * t) + burst
    return np.stack([left, right], axis=1).astype(np.float32)


def signal(path):
    write_float(path, RATE, material())
    return 0


def bits_equal(a, b):
    return a.shape == b.shape and np.array_equal(a.view(np.uint32), b.view(np.uint32))


def compare(received_path, expected_path, other_path=None):
    _, received = read_float(received_path)
    _, expected = read_float(expected_path)
    name = os.path.basename(expected_path)
    if received.shape != expected.shape:
        print(f"FAIL: {os.path.basename(received_path)} holds {received.shape} samples, {name} {expected.shape}")
        return 1
    if not bits_equal(received, expected):
        difference = np.abs(received.astype(np.float64) - expected)
        print(f"FAIL: {np.count_nonzero(difference)} of {received.size} samples differ from {name}, "
              f"the largest by {difference.max():.3g}")
        return 1
    if other_path is not None and bits_equal(received, read_float(other_path)[1]):
        print(f"FAIL: what came back is also what {os.path.basename(other_path)} holds")
        return 1
    print(f"{received.size} samples ({received.shape[0]} frames x {received.shape[1]} channels) bit-identical "
          f"to {name}; largest difference 0")
    return 0


class LeadRenders:
    """What a render tool makes of the source after a lead of silence, cut to the recording's
    frames from the source's first, each lead rendered once. A negative lead is a plug-in that
    started that many frames into the recording: silence until then, and the source from there."""

    def __init__(self, received, source, rate, command, frames=None):
        self.frames = received.shape[0] if frames is None else frames
        self.received = received[:self.frames]
        self.source, self.rate, self.command = source, rate, command
        self.scratch = tempfile.TemporaryDirectory()
        self.distances = {}

    def render(self, lead, *more_args):
        padded = os.path.join(self.scratch.name, "padded.wav")
        rendered = os.path.join(self.scratch.name, "rendered.wav")
        channels = self.source.shape[1]
        write_float(padded, self.rate, np.vstack([np.zeros((max(lead, 0), channels), np.float32), self.source[max(-lead, 0):]]))
        subprocess.run([self.command[0], "--quiet", *self.command[1:], *more_args, padded, rendered], check=True)
        output = read_float(rendered)[1]
        output = np.vstack([np.zeros((-lead, channels), np.float32), output]) if lead < 0 else output[lead:]
        return np.vstack([output, np.zeros((max(0, self.frames - output.shape[0]), channels), np.float32)])[:self.frames]

    def distance(self, lead):
        """The summed squared difference from the recording: 0 only when bit for bit the same."""
        if lead not in self.distances:
            output = self.render(lead)
            difference = output.astype(np.float64) - self.received
            self.distances[lead] = 0.0 if bits_equal(output, self.received) else float(np.sum(difference ** 2)) + 1e-30
        return self.distances[lead]

    def matches(self, lead):
        return self.distance(lead) == 0.0


def oscillator_phase(renders, base, cycle, resolution):
    """The lead, from base to a cycle past it, whose render comes closest to the recording.
    The oscillator comes round every cycle frames, so leads a whole cycle apart give the
    same output but for rounding, and the distance falls steadily towards the true lead's
    phase from a sixteenth of a cycle on either side: the best of sixteen leads across the
    cycle, then a golden-section search around it."""
    probes = 16
    spacing = cycle / probes
    best = min((base + round(j * spacing) for j in range(probes)), key=renders.distance)
    lower, upper = best - spacing, best + spacing
    shrink = (math.sqrt(5) - 1) / 2
    left, right = upper - shrink * (upper - lower), lower + shrink * (upper - lower)
    while upper - lower > resolution:
        if renders.distance(round(left)) < renders.distance(round(right)):
            upper, right = right, left
            left = upper - shrink * (upper - lower)
        else:
            lower, left = left, right
            right = lower + shrink * (upper - lower)
    return min({round(lower), round(left), round(right), round(upper)}, key=renders.distance)


def find_lead(renders, leads, cycle, expected=()):
    """The lead among leads (a range, in the host's steps) after which the render is the
    recording bit for bit, or None. The leads in expected (what
    the host usually does) are tried first only to be quick: the answer does not depend on
    them. Then the oscillator's phase, found from the audio, leaves the leads that are a whole
    number of cycles from it, give or take half a step, and those are tried nearest first."""
    for lead in expected:
        if lead in leads and renders.matches(lead):
            return lead
    base = max(leads[0], leads[-1] - round(cycle))
    estimate = oscillator_phase(renders, base, cycle, max(1, leads.step // 8))
    # The search ends within a few frames of the phase, or an eighth of a step.
    reach = leads.step / 2 + 2

    def off_phase(lead):
        return abs((lead - estimate + cycle / 2) % cycle - cycle / 2)

    for lead in sorted((lead for lead in leads if off_phase(lead) <= reach), key=off_phase):
        if renders.matches(lead):
            return lead
    return None


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    sys.exit({"signal": signal, "compare": compare}[command](*args))
