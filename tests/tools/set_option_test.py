#!/usr/bin/env python3
"""--set through both tools, as a table: vesmire-render and vesmire-snapshot take the same texts
and refuse the same mistakes with the same one-line message and exit code 2, writing nothing.

Each accepted text must give what its plain number gives: the same value in vesmire-render's
--values, the same picture from vesmire-snapshot. Both tools run with a DISPLAY that has no X
server behind it: neither needs one.

Usage: set_option_test.py RENDER_TOOL SNAPSHOT_TOOL VST3_BUNDLE WORK_DIR
"""
import os
import shutil
import subprocess
import sys
import wave

render, snapshot, bundle, work = sys.argv[1:5]

MENU = ('"Rate Knob", "Whole", "Half", "Quarter", "Eighth", "Sixteenth", "Dotted Half", "Dotted Quarter", '
        '"Dotted Eighth", "Dotted Sixteenth", "Half Triplet", "Quarter Triplet", "Eighth Triplet", "Sixteenth Triplet"')
IDS = "modRate, depth, lowCut, blend, volume, tempoScale, lfoPhase, antialiasFrequency, crossoverLevel, sine, triangle"

# (--set text, the same setting as a plain number, what --values then shows for the parameter)
ACCEPTED = [
    ("depth=800", "depth=800", "800"),
    ("Depth=1500.4", "depth=1500", "1500"),
    ("DEPTH=3000", "depth=3000", "3000"),
    ("modRate=0.1", "modRate=0.1", "0.10"),
    ("volume=-6", "volume=-6", "-6.00"),
    ("blend=1e2", "blend=100", "100.0"),
    ("tempoScale=Quarter", "tempoScale=4", "4"),
    ("tempoScale=dotted eighth", "tempoScale=9", "9"),
    ("TEMPOSCALE=SIXTEENTH TRIPLET", "tempoScale=14", "14"),
    ("tempoScale=rate knob", "tempoScale=1", "1"),
    ("tempoScale=12.0", "tempoScale=12", "12"),
    ("sine=off", "sine=0", "Off"),
    ("sine=False", "sine=0", "Off"),
    ("Sine=NO", "sine=0", "Off"),
    ("triangle=on", "triangle=1", "On"),
    ("triangle=Yes", "triangle=1", "On"),
    ("triangle=TRUE", "triangle=1", "On"),
]

# (--set text, the message both tools give)
REFUSED = [
    ("depth=abc", "--set depth needs a number, not 'abc'"),
    ("depth=", "--set depth needs a number, not ''"),
    ("depth=0x10", "--set depth needs a number, not '0x10'"),
    ("depth=inf", "--set depth needs a number, not 'inf'"),
    ("depth=99999", "depth=99999 is outside its range 0 to 3000"),
    ("depth=-1", "depth=-1 is outside its range 0 to 3000"),
    ("modRate=0.05", "modRate=0.05 is outside its range 0.1 to 10"),
    ("tempoScale=4.5", f"--set tempoScale needs a whole number from 1 to 14 or a tempo menu entry ({MENU}), not '4.5'"),
    ("tempoScale=15", f"--set tempoScale needs a whole number from 1 to 14 or a tempo menu entry ({MENU}), not '15'"),
    ("tempoScale=0", f"--set tempoScale needs a whole number from 1 to 14 or a tempo menu entry ({MENU}), not '0'"),
    ("tempoScale=Crotchet", f"--set tempoScale needs a whole number from 1 to 14 or a tempo menu entry ({MENU}), not 'Crotchet'"),
    ("sine=0.5", "--set sine needs on or off (or 1 or 0), not '0.5'"),
    ("sine=2", "--set sine needs on or off (or 1 or 0), not '2'"),
    ("triangle=maybe", "--set triangle needs on or off (or 1 or 0), not 'maybe'"),
    ("bypass=on", f"unknown parameter ID 'bypass'; the IDs are {IDS}"),
    ("1652125811=1", f"unknown parameter ID '1652125811'; the IDs are {IDS}"),
    ("rate=2", f"unknown parameter ID 'rate'; the IDs are {IDS}"),
    ("depth", "--set needs ID=VALUE, not 'depth'"),
    ("=5", "--set needs ID=VALUE, not '=5'"),
]

failures = []


def run(tool, *arguments):
    # A display number no server answers at.
    environment = dict(os.environ, DISPLAY=":4095")
    return subprocess.run([tool, *arguments], cwd=work, env=environment, capture_output=True, text=True)


def values(setting=None):
    """vesmire-render --values: {ID: text}."""
    result = run(render, "--plugin", bundle, "--values", *(["--set", setting] if setting else []))
    if result.returncode != 0:
        failures.append(f"render --values --set {setting}: exit {result.returncode}, {result.stderr.strip()}")
        return {}
    return {line.split("\t")[0]: line.split("\t")[2] for line in result.stdout.splitlines()}


def picture(name, setting=None):
    """vesmire-snapshot's PNG bytes, or None."""
    result = run(snapshot, name, *(["--set", setting] if setting else []))
    if result.returncode != 0:
        failures.append(f"snapshot --set {setting}: exit {result.returncode}, {result.stderr.strip()}")
        return None
    with open(os.path.join(work, name), "rb") as f:
        return f.read()


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
with wave.open(os.path.join(work, "in.wav"), "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(48000)
    w.writeframes(bytes(4 * 4800))

defaults = values()
default_picture = picture("default.png")

for text, number, shown in ACCEPTED:
    parameter = number.split("=")[0]
    got = values(text).get(parameter)
    if got != shown:
        failures.append(f"--set {text}: --values shows {parameter} as {got!r}, expected {shown!r}")
    drawn, drawn_as_number = picture("text.png", text), picture("number.png", number)
    if drawn is not None and drawn != drawn_as_number:
        failures.append(f"--set {text}: vesmire-snapshot draws another picture than with --set {number}")
    if drawn is not None and shown != defaults.get(parameter) and drawn == default_picture:
        failures.append(f"--set {text}: vesmire-snapshot draws the default picture")

for text, message in REFUSED:
    before = sorted(os.listdir(work))
    for tool, arguments in ((render, ["in.wav", "out.wav", "--plugin", bundle]), (snapshot, ["out.png"])):
        name = os.path.basename(tool)
        result = run(tool, *arguments, "--set", text)
        expected = f"{name}: error: {message}"
        if result.returncode != 2 or result.stderr.strip() != expected:
            failures.append(f"{name} --set {text!r}: exit {result.returncode}, said {result.stderr.strip()!r}; expected exit 2, {expected!r}")
    if sorted(os.listdir(work)) != before:
        failures.append(f"--set {text!r} left {sorted(set(os.listdir(work)) - set(before))} behind")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
if failures:
    sys.exit(f"{len(failures)} check(s) failed")
print(f"set_option_test: {len(ACCEPTED)} accepted and {len(REFUSED)} refused settings read alike by both tools")
