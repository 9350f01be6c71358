#!/usr/bin/python3
"""Audio helpers for the Ardour test.

ardour_session.py signal DIR
    writes input.wav (stereo) and its channels input-L.wav and input-R.wav, 32-bit float
ardour_session.py add-audio SESSION_DIR NAME LEFT.wav RIGHT.wav
    puts the two files into the saved session the way an import leaves them: sources in the
    session's audio folder, a whole-file region, a region on the track "Chorus" at the
    start, without fades, and the session range around it
ardour_session.py match-render EXPORT.wav INPUT.wav FIRST_CYCLES RENDER_TOOL [RENDER_ARGS...]
    finds the pre-roll with which RENDER_TOOL, given INPUT.wav after that much silence,
    renders EXPORT.wav bit for bit (the usual one, with FIRST_CYCLES engine cycles, first; then
    from the audio, as host_audio.find_lead does, anything from none to 64 cycles past the
    pre-roll, to the sample); prints it, exits 1 if there is none
ardour_session.py positions LOG
    reads the position tap's log of an export (tests/ardour/PositionTap.cpp) and prints which
    of the plug-in's runs carried a time:Position, run by run in stretches from the host's
    last activation before the first one (which starts the plug-in's sound afresh), then
    "first-position FRAMES": how many frames it ran from that activation before the first one
ardour_session.py set-meter SESSION_DIR NAME DIVISIONS NOTE_VALUE
    gives the saved session's one meter DIVISIONS notes of 1/NOTE_VALUE a bar; its tempo stays
    in quarter notes
ardour_session.py same A.wav B.wav
    exits 0 when both hold the same samples, bit for bit
ardour_session.py lv2-ports BUNDLE_DIR
    prints "symbol index" for each port of the LV2 bundle
ardour_session.py preset-ports TABLE.json BUNDLE_DIR
    prints "Name|FORMATS|INDEX=VALUE,..." for each factory preset (FORMATS "vst3,lv2"): the
    LV2 ports it sets, the ones the table leaves out at their defaults; and last for the LV2
    version's "Default" (FORMATS "lv2"), every port at its default
"""
import json
import os
import re
import shutil
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from wavfile import read_float, write_float  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import host_audio  # noqa: E402

RATE = 48000
# Before its export starts, Ardour runs the session for its export pre-roll (2 s) and a
# few engine cycles more (six in Ardour 7.3, counted for LV2 from the host's last activation
# of the plug-in); the plug-in's oscillator runs through all of them.
PREROLL_SECONDS = 2
CYCLE = 1024
MAX_EXTRA_CYCLES = 64
# The session's tempo; at "Quarter" the oscillator comes round once a beat.
TEMPO = 120


def signal(folder):
    stereo = host_audio.material(seed=14)
    write_float(os.path.join(folder, "input.wav"), RATE, stereo)
    write_float(os.path.join(folder, "input-L.wav"), RATE, stereo[:, :1])
    write_float(os.path.join(folder, "input-R.wav"), RATE, stereo[:, 1:])


def add_audio(session_dir, name, left, right):
    path = os.path.join(session_dir, name + ".ardour")
    tree = ET.parse(path)
    root = tree.getroot()
    rate = int(root.get("sample-rate"))
    frames = read_float(left)[1].shape[0]
    superclocks = int(root.find("TempoMap").get("superclocks-per-second"))
    time = lambda samples: "a%d" % (samples * superclocks // rate)
    next_id = [int(root.get("id-counter"))]

    def new_id():
        next_id[0] += 1
        return str(next_id[0])

    audio_folder = os.path.join(session_dir, "interchange", os.path.basename(os.path.normpath(session_dir)), "audiofiles")
    sources = []
    for f in (left, right):
        shutil.copy(f, audio_folder)
        sources.append(new_id())
        ET.SubElement(root.find("Sources"), "Source", {
            "name": os.path.basename(f), "type": "audio", "flags": "", "id": sources[-1], "natural-position": "a0",
            "captured-for": "", "channel": "0", "origin": "", "gain": "1"})

    region = {"muted": "0", "opaque": "1", "locked": "0", "start": time(0), "length": time(frames) + "@a0",
              "sync-position": time(0), "ancestral-start": time(0), "ancestral-length": "a0@a0", "stretch": "1",
              "shift": "1", "layering-index": "0", "envelope-active": "0", "default-fade-in": "0",
              "default-fade-out": "0", "fade-in-active": "0", "fade-out-active": "0", "scale-amplitude": "1",
              "type": "audio", "channels": "2", "source-0": sources[0], "source-1": sources[1],
              "master-source-0": sources[0], "master-source-1": sources[1]}
    ET.SubElement(root.find("Regions"), "Region", dict(region, id=new_id(), name="input", automatic="1", **{"whole-file": "1"}))
    playlist = root.find("Playlists/Playlist[@name='Chorus']")
    ET.SubElement(playlist, "Region", dict(region, id=new_id(), name="input.1", automatic="0", **{"whole-file": "0"}))
    ET.SubElement(root.find("Locations"), "Location", {
        "id": new_id(), "name": "session", "start": time(0), "end": time(frames), "flags": "IsSessionRange",
        "locked": "0", "timestamp": "0", "cue": "0"})
    root.set("id-counter", str(next_id[0] + 1))
    tree.write(path, xml_declaration=True, encoding="UTF-8")


def match_render(export, input_path, first_cycles, render, *render_args):
    rate, exported = read_float(export)
    _, source = read_float(input_path)
    if exported.shape != source.shape:
        print(f"FAIL: the export holds {exported.shape}, the input {source.shape}")
        return 1
    usual = PREROLL_SECONDS * rate + int(first_cycles) * CYCLE
    # Anything from no pre-roll to the pre-roll and many more cycles than Ardour runs, to the
    # sample: on a busy machine Ardour now and then runs a few samples short of whole cycles.
    leads = range(0, PREROLL_SECONDS * rate + MAX_EXTRA_CYCLES * CYCLE + 1)
    renders = host_audio.LeadRenders(exported, source, rate, [render, *render_args])
    preroll = host_audio.find_lead(renders, leads, rate * 60 / TEMPO, expected=[usual])
    if preroll is None:
        print(f"FAIL: no pre-roll of 0 to {leads[-1]} samples makes the render match the export "
              f"({len(renders.distances)} renders tried)")
        return 1
    cycles = (preroll - PREROLL_SECONDS * rate) / CYCLE
    how = f"{PREROLL_SECONDS} s pre-roll and {cycles:g} engine cycles" if preroll == usual else \
        f"{PREROLL_SECONDS} s pre-roll and {cycles:.3f} engine cycles, found from the audio in {len(renders.distances)} renders"
    print(f"bit-identical to {os.path.basename(render)} {' '.join(render_args)} after {preroll} samples of silence ({how})")
    return 0


def positions(log):
    # The log holds one block per instance; the export's instance is the one that ran longest.
    # An activation starts the plug-in's sound afresh: what counts is from the last one before
    # the first position.
    instances, runs = [], []
    for line in open(log):
        if line.strip() == "end":
            instances.append(runs)
            runs = []
        elif line.strip() == "activate":
            runs.append(None)
        else:
            run, frames, *given = line.split()
            runs.append((int(frames), None if given == ["-"] else given))
    runs = max(instances, key=len)
    first = next((i for i, run in enumerate(runs) if run is not None and run[1] is not None), None)
    activated = max((i for i, run in enumerate(runs[:first]) if run is None), default=-1) if first is not None else -1
    if activated >= 0:
        print(f"last activation before its first position: after run {sum(1 for r in runs[:activated] if r is not None)}; "
              f"the runs from there:")
    runs = [run for run in runs[activated + 1:] if run is not None]

    def described(given):
        if given is None:
            return "no position"
        bpm, speed, frame = given
        return f"a position at {bpm} BPM, {'rolling' if float(speed) != 0 else 'stopped'}"

    start = 0
    while start < len(runs):
        end = start
        while end + 1 < len(runs) and (runs[end + 1][1] is None) == (runs[start][1] is None) \
                and (runs[start][1] is None or runs[end + 1][1][:2] == runs[start][1][:2]):
            end += 1
        span = f"run {start + 1}" if end == start else f"runs {start + 1}-{end + 1}"
        print(f"{span} ({sum(f for f, _ in runs[start:end + 1])} frames): {described(runs[start][1])}{' each' if end > start and runs[start][1] else ''}")
        start = end + 1
    first = next((i for i, (_, given) in enumerate(runs) if given is not None), None)
    if first is None:
        print("FAIL: no run carried a position")
        return 1
    print(f"first-position {sum(f for f, _ in runs[:first])}")
    return 0


def set_meter(session_dir, name, divisions, note_value):
    path = os.path.join(session_dir, name + ".ardour")
    tree = ET.parse(path)
    meters = tree.getroot().findall("TempoMap/Meters/Meter")
    if len(meters) != 1:
        print(f"FAIL: the session holds {len(meters)} meters, not one")
        return 1
    meters[0].set("divisions-per-bar", divisions)
    meters[0].set("note-value", note_value)
    tree.write(path, xml_declaration=True, encoding="UTF-8")
    return 0


def same(a, b):
    return 0 if host_audio.bits_equal(read_float(a)[1], read_float(b)[1]) else 1


def ports_of(bundle):
    """symbol: (index, default) for each port of the bundle; the default only for the
    parameters' ports (control inputs with no special designation)."""
    dsp = open(os.path.join(bundle, "dsp.ttl"), encoding="utf-8").read()
    ports = {}
    for block in re.findall(r"\[\n(.*?)\n\t\]", dsp, re.DOTALL):
        symbol, index = re.search(r'lv2:symbol "(\w+)"', block), re.search(r"lv2:index (\d+)", block)
        default = re.search(r"lv2:default (\S+) ;", block)
        parameter = "lv2:InputPort , lv2:ControlPort" in block and "lv2:designation" not in block
        if symbol and index:
            ports[symbol.group(1)] = (int(index.group(1)), float(default.group(1)) if parameter else None)
    return ports


def lv2_ports(bundle):
    for symbol, (index, _) in ports_of(bundle).items():
        print(symbol, index)
    return 0


def preset_ports(table, bundle):
    ports = ports_of(bundle)
    defaults = {symbol: default for symbol, (_, default) in ports.items() if default is not None}
    rows = [(preset["name"], "vst3,lv2", dict(defaults, **preset["settings"]))
            for preset in json.load(open(table, encoding="utf-8"))["presets"]]
    # Vesmire's own program, listed by the LV2 version only, last: it brings back the defaults.
    rows.append(("Default", "lv2", defaults))
    for name, formats, values in rows:
        print(f"{name}|{formats}|" + ",".join(f"{ports[s][0]}={v!r}" for s, v in values.items()))
    return 0


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    commands = {"signal": signal, "add-audio": add_audio, "match-render": match_render, "set-meter": set_meter, "same": same, "lv2-ports": lv2_ports,
                "preset-ports": preset_ports, "positions": positions}
    sys.exit(commands[command](*args) or 0)
