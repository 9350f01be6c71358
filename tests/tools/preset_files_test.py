#!/usr/bin/env python3
"""Checks the factory presets against the one table they are made from: one .vstpreset per
row, each laid out as Steinberg's preset file format says (header with the class ID, a
chunk list, the component state in a 'Comp' chunk), the state inside holding the row's
values (the others at their defaults) as the plug-in keeps them, restoring each file
through the built bundle giving exactly the values that setting the row's values by hand
gives, and the README's table of
presets naming the same presets in the same order with their values and purposes.

Usage: preset_files_test.py PRESET_FOLDER PRESET_TABLE RENDER_TOOL VST3_BUNDLE README
"""
import json
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

COMPONENT_ID = b"ABCDEF019182FAEB4D616E754C797336"
HEADER_SIZE = 48  # 'VST3', version, class ID (32 ASCII characters), chunk list offset
KNOWN_CHUNKS = {b"Comp", b"Cont", b"Info"}


def close_in_single_precision(saved, wanted):
    """The plug-in snaps a value to its grid (0.01 Hz, 0.01 dB, ...) in single precision,
    from the start of the range, so a grid point such as -0.8 dB is held a few steps of a
    float away from it (-0.80000019): equal to two parts in a million."""
    return abs(float(saved) - float(wanted)) <= 2e-6 * max(1.0, abs(float(wanted)))


def chunks_of(blob, problems, name):
    """{chunk ID: bytes} of a .vstpreset, or None if it breaks the format."""
    if len(blob) < HEADER_SIZE or blob[:4] != b"VST3":
        problems.append(f"{name}: no 'VST3' header")
        return None
    version, class_id, list_offset = struct.unpack_from("<i32sq", blob, 4)
    if version != 1 or class_id != COMPONENT_ID:
        problems.append(f"{name}: version {version}, class ID {class_id!r}")
        return None
    if list_offset < HEADER_SIZE or blob[list_offset:list_offset + 4] != b"List":
        problems.append(f"{name}: no chunk list at offset {list_offset}")
        return None
    (count,) = struct.unpack_from("<i", blob, list_offset + 4)
    if list_offset + 8 + count * 20 != len(blob):
        problems.append(f"{name}: the chunk list of {count} entries does not end the file")
        return None
    chunks, spans = {}, []
    for i in range(count):
        chunk_id, offset, size = struct.unpack_from("<4sqq", blob, list_offset + 8 + i * 20)
        if chunk_id not in KNOWN_CHUNKS or chunk_id in chunks or offset < HEADER_SIZE or offset + size > list_offset:
            problems.append(f"{name}: bad chunk entry {chunk_id!r} at {offset} of {size} bytes")
            return None
        spans.append((offset, offset + size))
        chunks[chunk_id] = blob[offset:offset + size]
    spans.sort()
    if any(a[1] > b[0] for a, b in zip(spans, spans[1:])):
        problems.append(f"{name}: chunks overlap")
    if b"Comp" not in chunks:
        problems.append(f"{name}: no 'Comp' chunk")
        return None
    return chunks


def state_values(component_state, problems, name):
    """Parameter ID: value, from the plug-in's state inside the 'Comp' chunk."""
    if component_state[:4] != b"VC2!":
        problems.append(f"{name}: the component state is not the plug-in's")
        return {}
    (length,) = struct.unpack_from("<I", component_state, 4)
    root = ET.fromstring(component_state[8:8 + length].decode("utf-8"))
    return {param.get("id"): float(param.get("value")) for param in root.iter("PARAM")}


def plugin_values(render, bundle, *args):
    result = subprocess.run([render, "--plugin", bundle, *args, "--values"], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(result.stderr.strip())
    return result.stdout


def main(folder, table_path, render, bundle, readme):
    table = json.load(open(table_path, encoding="utf-8"))["presets"]
    problems = []

    files = sorted(f for f in os.listdir(folder) if f.endswith(".vstpreset"))
    if files != sorted(p["name"] + ".vstpreset" for p in table):
        problems.append(f"the folder holds {files}")

    defaults = {}
    for line in plugin_values(render, bundle).splitlines():
        pid, _, text = line.split("\t")[:3]
        defaults[pid] = {"On": 1.0, "Off": 0.0}.get(text, None) if text in ("On", "Off") else float(text)

    for preset in table:
        name = preset["name"] + ".vstpreset"
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        chunks = chunks_of(open(path, "rb").read(), problems, name)
        if chunks is None:
            continue
        expected = {pid: preset["settings"].get(pid, default) for pid, default in defaults.items() if pid.isalpha()}
        saved = state_values(chunks[b"Comp"], problems, name)
        wrong = {pid: (saved.get(pid), value) for pid, value in expected.items()
                 if pid not in saved or not close_in_single_precision(saved[pid], value)}
        if wrong or set(saved) != set(expected):
            problems.append(f"{name}: the state holds (saved, wanted) {wrong}")

        by_hand = [arg for pid, value in preset["settings"].items() for arg in ("--set", f"{pid}={value}")]
        if plugin_values(render, bundle, "--preset", path) != plugin_values(render, bundle, *by_hand):
            problems.append(f"{name}: restoring it through the bundle does not give the table's values")

    first = table[0]["name"]
    if plugin_values(render, bundle, "--preset", first) != plugin_values(render, bundle, "--preset", os.path.join(folder, first + ".vstpreset")):
        problems.append(f"--preset '{first}' does not find the factory preset")

    section = re.search(r"^## Presets\n(.*?)(?=^## )", open(readme, encoding="utf-8").read(), re.MULTILINE | re.DOTALL)
    rows = re.findall(r"^\| \*\*(.+?)\*\* \| (.*?) \| (.*?) \|$", section.group(1), re.MULTILINE) if section else []
    if [name for name, _, _ in rows] != [p["name"] for p in table]:
        problems.append(f"the README's Presets table lists {[name for name, _, _ in rows]}")
    for (name, settings, purpose), preset in zip(rows, table):
        if purpose != preset["for"]:
            problems.append(f"the README says {name} is for '{purpose}', the table '{preset['for']}'")
        shown = {float(n) for n in re.findall(r"[-+]?\d+(?:\.\d+)?", settings)}
        for pid, value in preset["settings"].items():
            # The switches and the tempo menu appear by name.
            if pid not in ("tempoScale", "sine", "triangle") and float(value) not in shown:
                problems.append(f"the README gives {name} no {pid} of {value}")

    for p in problems:
        print("FAIL:", p)
    print("preset-files-test:", f"{len(table)} presets checked" if not problems else f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
