#!/usr/bin/env python3
"""Checks the LV2 bundle's description: the manifest names the plug-in by its URI and
binary, and the plug-in's description lists it as Vesmire with its eleven parameters.

Usage: lv2_bundle_test.py BUNDLE_DIR
"""
import os
import re
import sys

URI = "https://corvane.example/plugins/vesmire"
PARAMETERS = {
    "modRate": ("Mod Rate", 0.1, 10, 0.8), "depth": ("Depth", 0, 3000, 600), "lowCut": ("Low Cut", 20, 1000, 20),
    "blend": ("Blend", 0, 100, 50), "volume": ("Volume", -6, 6, 0), "tempoScale": ("Tempo Scale", 1, 14, 1),
    "lfoPhase": ("LFOPhase", 0, 180, 90), "antialiasFrequency": ("Antialias Frequency", 200, 20000, 16000),
    "crossoverLevel": ("Crossover Level", 0, 100, 20), "sine": ("Sine", None, None, None), "triangle": ("Triangle", None, None, None),
}


def main(bundle):
    problems = []
    manifest = open(os.path.join(bundle, "manifest.ttl")).read()
    if not re.search(r"<%s>\s+a lv2:Plugin\s*;\s*lv2:binary <libVesmire\.so>" % re.escape(URI), manifest):
        problems.append("manifest.ttl does not name the plug-in's URI and binary")
    if not os.path.isfile(os.path.join(bundle, "libVesmire.so")):
        problems.append("the bundle has no libVesmire.so")

    dsp = open(os.path.join(bundle, "dsp.ttl")).read()
    plugin = re.search(r"^<%s>\n(.*?)\.\n" % re.escape(URI), dsp, re.MULTILINE | re.DOTALL)
    if not plugin or "a lv2:Plugin" not in plugin.group(1) or 'doap:name "Vesmire"' not in plugin.group(1):
        problems.append("dsp.ttl does not describe the plug-in as Vesmire")

    declared = re.findall(r"^plug:(\w+)\n\ta lv2:Parameter ;", dsp, re.MULTILINE)
    if declared != list(PARAMETERS):
        problems.append(f"parameters are {declared}, expected {list(PARAMETERS)}")

    for pid, (label, low, high, default) in PARAMETERS.items():
        block = re.search(r"^plug:%s\n(.*?)\.\n" % pid, dsp, re.MULTILINE | re.DOTALL)
        if not block or f'rdfs:label "{label}"' not in block.group(1):
            problems.append(f"{pid} is not labelled {label!r}")
            continue
        if low is not None:
            body = block.group(1)
            for key, value in (("minimum", low), ("maximum", high), ("default", default)):
                found = re.search(r"lv2:%s (\S+) " % key, body)
                if not found or float(found.group(1)) != float(value):
                    problems.append(f"{pid} has the wrong {key}")

    for p in problems:
        print("FAIL:", p)
    print("lv2-bundle-test:", "all checks passed" if not problems else f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
