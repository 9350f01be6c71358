#!/usr/bin/env python3
"""Checks the LV2 bundle as hosts read it: the manifest names our adapter as the binary of
the plug-in and its window and lists the factory presets; the plug-in is a chorus whose
eleven parameters are control ports with their ranges and units, the switches toggles and
Tempo Scale a menu whose entries carry the window's texts; every file passes the LV2 schemas
(sord_validate with lv2-dev's data); and lilv (lv2info) finds the plug-in, its ports, the
menu and the switches, and its presets.

Usage: lv2_bundle_test.py BUNDLE_DIR PRESET_TABLE
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

URI = "https://corvane.example/plugins/vesmire"
BINARY = "libVesmireLv2.so"
FIRST_PARAMETER_PORT = 9
# symbol: (name, minimum, maximum, default, unit, port properties)
PARAMETERS = {
    "modRate": ("Mod Rate", 0.1, 10, 0.8, "units:hz", None),
    "depth": ("Depth", 0, 3000, 600, "plug:microsecond", None),
    "lowCut": ("Low Cut", 20, 1000, 20, "units:hz", None),
    "blend": ("Blend", 0, 100, 50, "units:pc", None),
    "volume": ("Volume", -6, 6, 0, "units:db", None),
    "tempoScale": ("Tempo Scale", 1, 14, 1, None, "lv2:integer , lv2:enumeration"),
    "lfoPhase": ("LFOPhase", 0, 180, 90, "units:degree", None),
    "antialiasFrequency": ("Antialias Frequency", 200, 20000, 16000, "units:hz", None),
    "crossoverLevel": ("Crossover Level", 0, 100, 20, "units:pc", None),
    "sine": ("Sine", 0, 1, 1, None, "lv2:toggled , lv2:integer"),
    "triangle": ("Triangle", 0, 1, 0, None, "lv2:toggled , lv2:integer"),
}
# The window's tempo menu, value 1 first.
TEMPO_MENU = ["Rate Knob", "Whole", "Half", "Quarter", "Eighth", "Sixteenth", "Dotted Half", "Dotted Quarter",
              "Dotted Eighth", "Dotted Sixteenth", "Half Triplet", "Quarter Triplet", "Eighth Triplet", "Sixteenth Triplet"]


def check_description(bundle, preset_names, problems):
    manifest = open(os.path.join(bundle, "manifest.ttl"), encoding="utf-8").read()
    for subject in (URI, URI + ":UI"):
        if not re.search(r"<%s>\n\ta [\w:]+ ;\n\tlv2:binary <%s>" % (re.escape(subject), BINARY), manifest):
            problems.append(f"manifest.ttl does not give {subject} the binary {BINARY}")
    if not os.path.isfile(os.path.join(bundle, BINARY)) or not os.path.isfile(os.path.join(bundle, "libVesmire.so")):
        problems.append("the bundle lacks the adapter or the framework's library")
    listed = re.findall(r'\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label "([^"]*)"' % re.escape(URI), manifest)
    if sorted(listed) != sorted(preset_names + ["Default"]):
        problems.append(f"manifest.ttl lists the presets {listed}")

    dsp = open(os.path.join(bundle, "dsp.ttl"), encoding="utf-8").read()
    plugin = re.search(r"^<%s>\n(.*?) \.\n" % re.escape(URI), dsp, re.MULTILINE | re.DOTALL)
    if not plugin or "\ta lv2:Plugin , lv2:ChorusPlugin , doap:Project ;" not in plugin.group(1) \
            or 'doap:name "Vesmire"' not in plugin.group(1):
        problems.append("dsp.ttl does not describe Vesmire as a chorus plug-in")
        return
    for empty in ("foaf:homepage <>", "foaf:mbox <>", "patch:writable", "a lv2:Parameter"):
        if empty in dsp:
            problems.append(f"dsp.ttl still has {empty}")
    if "plug:microsecond\n\ta units:Unit ;" not in dsp:
        problems.append("dsp.ttl does not define the microsecond unit")

    for offset, (symbol, (name, low, high, default, unit, properties)) in enumerate(PARAMETERS.items()):
        port = re.search(r"\[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index %d ;\n(.*?)\n\t\]"
                         % (FIRST_PARAMETER_PORT + offset), dsp, re.DOTALL)
        if not port:
            problems.append(f"no control port {FIRST_PARAMETER_PORT + offset} for {symbol}")
            continue
        body = port.group(1)
        expected = [f'lv2:symbol "{symbol}"', f'lv2:name "{name}"']
        expected += [f"lv2:{key} {float(value)!r} ;" for key, value in (("default", default), ("minimum", low), ("maximum", high))]
        expected += [f"units:unit {unit} ;"] if unit else []
        expected += [f"lv2:portProperty {properties} ;"] if properties else []
        for line in expected:
            if line not in body:
                problems.append(f"port {symbol} lacks '{line}'")
        if not unit and "units:unit" in body:
            problems.append(f"port {symbol} has a unit")
        points = re.findall(r'\[\n\t\t\trdfs:label "([^"]*)" ;\n\t\t\trdf:value ([0-9.]+)\n\t\t\]', body)
        expected_points = [(label, repr(float(value))) for value, label in enumerate(TEMPO_MENU, start=1)] if symbol == "tempoScale" else []
        if points != expected_points:
            problems.append(f"port {symbol} has the scale points {points}")


def check_schemas(bundle, problems):
    schemas = subprocess.run(["dpkg", "-L", "lv2-dev"], capture_output=True, text=True, check=True).stdout.split()
    schemas = [f for f in schemas if f.startswith("/usr/lib/lv2/") and f.endswith(".ttl")]
    ours = sorted(glob.glob(os.path.join(bundle, "*.ttl")))
    result = subprocess.run(["sord_validate", *schemas, *ours], capture_output=True, text=True)
    report = (result.stdout + result.stderr).strip()
    if result.returncode != 0 or not re.search(r"Found 0 errors", report):
        problems.append("sord_validate:\n" + report)


def check_lilv(bundle, preset_names, problems):
    with tempfile.TemporaryDirectory() as path:
        os.symlink(os.path.abspath(bundle), os.path.join(path, "Vesmire.lv2"))
        env = dict(os.environ, LV2_PATH=path + ":/usr/lib/lv2")
        info = subprocess.run(["lv2info", URI], capture_output=True, text=True, env=env).stdout
    if not re.search(r"Class:\s+Chorus Plugin", info):
        problems.append("lv2info does not class the plug-in as a chorus")
    presets = re.search(r"Presets: \n(.*?)\n\n", info, re.DOTALL)
    found = sorted(line.strip() for line in presets.group(1).splitlines()) if presets else []
    if found != sorted(preset_names + ["Default"]):
        problems.append(f"lv2info lists the presets {found}")
    if len(re.findall(r"^\tPort \d+:", info, re.MULTILINE)) != FIRST_PARAMETER_PORT + len(PARAMETERS):
        problems.append("lv2info does not see every port")
    # The menu's entries by name are read through lilv in tests/lv2 (DescriptionTest).
    for symbol, prop in (("tempoScale", "enumeration"), ("sine", "toggled"), ("triangle", "toggled")):
        port = re.search(r"Symbol:\s+%s\n(.*?)(?=\n\tPort |\Z)" % symbol, info, re.DOTALL)
        if not port or "lv2core#" + prop not in port.group(1):
            problems.append(f"lv2info does not show {symbol} as {prop}")


def main(bundle, table):
    preset_names = [p["name"] for p in json.load(open(table, encoding="utf-8"))["presets"]]
    problems = []
    check_description(bundle, preset_names, problems)
    check_schemas(bundle, problems)
    check_lilv(bundle, preset_names, problems)
    for p in problems:
        print("FAIL:", p)
    print("lv2-bundle-test:", "all checks passed" if not problems else f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
