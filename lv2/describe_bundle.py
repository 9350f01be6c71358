#!/usr/bin/env python3
"""Writes the LV2 bundle's description as Vesmire publishes it, from the one the framework
generates at build time.

The framework describes each parameter as a message property. Hosts keep no value for
those (Ardour shows 0.0 for every one of them), so the parameters are published as control
ports instead, which the bundle's own binary (lv2/PortAdapter) passes on. On the way the
description gains the chorus class, units, the tempo menu's entries by name (read from
engine/TempoSync.h, where the window's menu reads them too), the presets in presets.ttl, the
defaults for the framework's "Default" program, definitions for the state keys it uses, and
loses what the schemas reject.

Usage: describe_bundle.py FRAMEWORK_TTL_DIR BUNDLE_DIR BINARY
  FRAMEWORK_TTL_DIR holds the framework's manifest.ttl, dsp.ttl and ui.ttl, untouched;
  BUNDLE_DIR gets the published ones. Running it again gives the same files.
"""
import os
import re
import sys

# Where the framework's ports sit; lv2/PortLayout.h relies on the same numbers.
FRAMEWORK_PORTS = {"audio_in_1": 0, "audio_in_2": 1, "audio_out_1": 2, "audio_out_2": 3, "in": 4, "out": 5,
                   "latency": 6, "freeWheeling": 7, "enabled": 8}
FIRST_PARAMETER_PORT = 9

# The unit each parameter is in; depth's microseconds are defined below.
UNITS = {"modRate": "units:hz", "depth": "plug:microsecond", "lowCut": "units:hz", "blend": "units:pc",
         "volume": "units:db", "lfoPhase": "units:degree", "antialiasFrequency": "units:hz", "crossoverLevel": "units:pc"}
# Parameters whose every value is one entry of a menu: hosts offer the entries by name.
MENUS = {"tempoScale"}
TEMPO_SYNC_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "TempoSync.h")

DEFINITIONS = """
plug:microsecond
	a units:Unit ;
	rdfs:label "microseconds" ;
	rdfs:comment "Microseconds (millionths of seconds)." ;
	units:prefixConversion [
		units:factor 0.001 ;
		units:to units:ms
	] ;
	units:render "%.0f µs" ;
	units:symbol "µs" ;
	lv2:symbol "us" .

plug:StateString
	a rdf:Property ;
	rdfs:label "Vesmire state" ;
	rdfs:comment "The plug-in's saved state, as base64 text." ;
	rdfs:range xsd:string .

plug:Program
	a rdf:Property ;
	rdfs:label "Vesmire program" ;
	rdfs:comment "The number of one of the plug-in's own programs." ;
	rdfs:range xsd:int .
"""


class DescriptionError(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise DescriptionError("the framework's description changed: " + what)


def replace_once(text, old, new, what):
    expect(text.count(old) == 1, what)
    return text.replace(old, new)


def parameters(dsp):
    """(id, label, default, minimum, maximum, toggled) for each parameter, in the order the host lists them."""
    writable = re.search(r"\tpatch:writable\n(.*?) ;\n", dsp, re.DOTALL)
    expect(writable is not None, "no patch:writable list")
    order = re.findall(r"plug:(\w+)", writable.group(1))
    found = []
    for pid in order:
        block = re.search(r"^plug:%s\n\ta lv2:Parameter ;\n(.*?) \.\n" % pid, dsp, re.MULTILINE | re.DOTALL)
        expect(block is not None, "no description of parameter " + pid)
        body = block.group(1)
        label = re.search(r'rdfs:label "([^"]*)"', body)
        numbers = {key: re.search(r"lv2:%s (\S+)" % key, body) for key in ("default", "minimum", "maximum")}
        expect(label is not None and all(numbers.values()), "parameter %s lacks its label or range" % pid)
        found.append((pid, label.group(1), *(float(numbers[k].group(1)) for k in ("default", "minimum", "maximum")),
                      "lv2:toggled" in body))
    return found


def check_framework_ports(dsp):
    ports = {}
    for block in re.findall(r"\[\n(.*?)\n\t\]", dsp, re.DOTALL):
        symbol = re.search(r'lv2:symbol "(\w+)"', block)
        index = re.search(r"lv2:index (\d+)", block)
        if symbol and index:
            ports[symbol.group(1)] = int(index.group(1))
    expect(ports == FRAMEWORK_PORTS, "ports are %s" % ports)


def number(value):
    return repr(float(value))


def tempo_menu(header=TEMPO_SYNC_HEADER):
    """The tempo menu's texts, value 1 first, as the window's menu shows them."""
    text = open(header, encoding="utf-8").read()
    knob = re.search(r'rateKnobName = "([^"]+)"', text)
    table = re.search(r"noteValues\[\] = \{(.*?)\};", text, re.DOTALL)
    if knob is None or table is None:
        raise DescriptionError(header + " no longer holds rateKnobName and the noteValues table")
    return [knob.group(1)] + re.findall(r'\{ "([^"]+)", [0-9.]+ \}', table.group(1))


def scale_points(labels):
    points = ['\t\t\trdfs:label "%s" ;\n\t\t\trdf:value %s' % (label, number(value)) for value, label in enumerate(labels, start=1)]
    return "\t\tlv2:scalePoint [\n" + "\n\t\t] , [\n".join(points) + "\n\t\t] ;"


def control_port(index, pid, label, default, minimum, maximum, toggled):
    lines = ["\t\ta lv2:InputPort , lv2:ControlPort ;",
             "\t\tlv2:index %d ;" % index,
             '\t\tlv2:symbol "%s" ;' % pid,
             '\t\tlv2:name "%s" ;' % label,
             "\t\tlv2:default %s ;" % number(default),
             "\t\tlv2:minimum %s ;" % number(minimum),
             "\t\tlv2:maximum %s ;" % number(maximum)]
    if toggled:
        lines.append("\t\tlv2:portProperty lv2:toggled , lv2:integer ;")
    elif pid in MENUS:
        labels = tempo_menu()
        expect(len(labels) == maximum - minimum + 1, "%s runs from %g to %g, not over the menu's %d entries" % (pid, minimum, maximum, len(labels)))
        lines.append("\t\tlv2:portProperty lv2:integer , lv2:enumeration ;")
        lines.append(scale_points(labels))
    if pid in UNITS:
        lines.append("\t\tunits:unit %s ;" % UNITS[pid])
    return "\n".join(lines)


def publish_dsp(dsp):
    check_framework_ports(dsp)
    params = parameters(dsp)

    for pid, *_ in params:
        dsp = re.sub(r"^plug:%s\n\ta lv2:Parameter ;\n.*? \.\n\n" % pid, "", dsp, count=1, flags=re.MULTILINE | re.DOTALL)
    for header in ("writable", "readable"):
        dsp, count = re.subn(r"\tpatch:%s\n.*? ;\n" % header, "", dsp, count=1, flags=re.DOTALL)
        expect(count == 1, "no patch:%s list" % header)

    dsp = replace_once(dsp, "\ta lv2:Plugin ;\n", "\ta lv2:Plugin , lv2:ChorusPlugin , doap:Project ;\n", "plug-in class")
    # The maker has no website or address; empty ones read as the path of this file.
    dsp = replace_once(dsp, "\t\tfoaf:homepage <> ;\n", "", "empty homepage")
    dsp = replace_once(dsp, "\t\tfoaf:mbox <> ;\n", "", "empty mailbox")

    ports = " , [\n".join(control_port(FIRST_PARAMETER_PORT + i, *p) + "\n\t]" for i, p in enumerate(params))
    dsp = replace_once(dsp, "\t] ;\n\topts:supportedOption", "\t] , [\n" + ports + " ;\n\topts:supportedOption", "end of the port list")
    return dsp + DEFINITIONS


def publish_ui(ui):
    # Neither is what the schema says: noUserResize is a feature, and the options
    # interface is extension data (it is listed there as well).
    ui = replace_once(ui, "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;",
                      "\t\topts:interface ,\n\t\tui:resize ;", "window extension data")
    return replace_once(ui, "\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;",
                        "\t\tui:noUserResize ,\n\t\topts:options ;", "window features")


def presets_in(presets_ttl):
    """(uri, label) of each preset that presets.ttl describes."""
    found = []
    for uri, body in re.findall(r"^<([^>]+)>\n\ta pset:Preset ;\n(.*?) \.\n", presets_ttl, re.MULTILINE | re.DOTALL):
        label = re.search(r'rdfs:label "([^"]*)"', body)
        if label:
            found.append((uri, label.group(1)))
    return found


def publish_manifest(manifest, binary, plugin_uri, presets, params):
    expect(manifest.count("lv2:binary <libVesmire.so>") == 2, "binaries")
    manifest = manifest.replace("lv2:binary <libVesmire.so>", "lv2:binary <%s>" % binary)
    # The framework's one program names no values, so choosing it changed nothing; it
    # carries every port at its default, and so restores the defaults.
    program = re.search(r'^<[^>]+>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>]+> ;\n\trdfs:label "Default" ;\n', manifest, re.MULTILINE)
    expect(program is not None, "no Default program")
    defaults = "".join('\tlv2:port [ lv2:symbol "%s" ; pset:value %s ] ;\n' % (pid, number(default))
                       for pid, _, default, *_ in params)
    manifest = manifest[:program.end()] + defaults + manifest[program.end():]
    for uri, label in presets:
        manifest += ("<%s>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label \"%s\" ;\n"
                     "\trdfs:seeAlso <presets.ttl> .\n\n" % (uri, plugin_uri, label))
    return manifest


def main(framework_dir, bundle_dir, binary):
    read = lambda folder, name: open(os.path.join(folder, name), encoding="utf-8").read()
    manifest, dsp, ui = (read(framework_dir, name) for name in ("manifest.ttl", "dsp.ttl", "ui.ttl"))
    plugin_uri = re.search(r"^<([^>:]+:[^>]*?)>\n\ta lv2:Plugin", manifest, re.MULTILINE).group(1)

    presets_path = os.path.join(bundle_dir, "presets.ttl")
    presets = presets_in(open(presets_path, encoding="utf-8").read()) if os.path.exists(presets_path) else []

    published = {"manifest.ttl": publish_manifest(manifest, binary, plugin_uri, presets, parameters(dsp)),
                 "dsp.ttl": publish_dsp(dsp),
                 "ui.ttl": publish_ui(ui)}
    for name, text in published.items():
        with open(os.path.join(bundle_dir, name), "w", encoding="utf-8") as out:
            out.write(text)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:])
    except DescriptionError as e:
        print("describe_bundle.py:", e, file=sys.stderr)
        sys.exit(1)
