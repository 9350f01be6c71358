#!/usr/bin/python3
"""host_audio.find_lead, which the host tests use to find how long a host ran the plug-in before
what it recorded, finds it from the audio alone wherever it lies in the range a host can have
run, to the frame, and finds nothing when the recording was made at other settings.

Each case records as a host would (vesmire-render given the source after that lead) and lets
find_lead search the whole range from scratch.
Usage: lead_search_test.py RENDER_TOOL
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import host_audio  # noqa: E402

RATE = 48000
QUARTER = ["--set", "tempoScale=4", "--bpm", "120"]
CYCLE = RATE * 60 / 120

# name, true lead, leads searched, settings searched for, settings recorded at (None: the same)
CASES = [
    ("JACK periods, late in a range of three seconds", 139776, range(-11776, 144001, 256),
     ["--set", "depth=2500", "--set", "blend=60"], None),
    ("a client that started during the recording's silence", -5120, range(-11776, 144001, 256),
     ["--set", "depth=2500", "--set", "blend=60"], None),
    ("a pre-roll 16 samples short of whole cycles, triangle", 102128, range(0, 161537),
     ["--set", "depth=1500", "--set", "blend=70", "--set", "sine=0", "--set", "triangle=1"], None),
    ("recorded with Blend one step away", 51200, range(-11776, 144001, 256),
     ["--set", "depth=2500", "--set", "blend=60"], ["--set", "depth=2500", "--set", "blend=61"]),
]


def main(render):
    silence = np.zeros((12000, 2), np.float32)
    source = np.vstack([silence, host_audio.material(), silence])
    failures = 0
    for name, lead, leads, searched, recorded in CASES:
        received = host_audio.LeadRenders(source, source, RATE, [render, *QUARTER, *(recorded or searched)]).render(lead)
        renders = host_audio.LeadRenders(received, source, RATE, [render, *QUARTER, *searched])
        found = host_audio.find_lead(renders, leads, CYCLE)
        expected = lead if recorded is None else None
        verdict = "ok" if found == expected else "FAIL"
        failures += found != expected
        print(f"{verdict}: {name}: lead {lead} among {leads[0]} to {leads[-1]} in steps of {leads.step}: "
              f"found {found}, expected {expected} ({len(renders.distances)} renders)")
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
