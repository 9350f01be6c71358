#!/usr/bin/env python3
"""The tools' manual pages say what their --help says: the same usage forms, description,
options (each with the same words) and exit status, so the two cannot drift apart.

Each manual page is read as man shows it (the requests and font changes our pages use), each
--help from the built tool, and both compared word for word.

Usage: manual_pages_test.py MANUAL_DIR TOOL...
"""
import os
import re
import subprocess
import sys

manual_dir, tools = sys.argv[1], sys.argv[2:]
failures = []

ESCAPES = [(r"\(dq", '"'), (r"\-", "-"), (r"\ ", " "), (r"\e", "\\"), (r"\fB", ""), (r"\fI", ""), (r"\fR", ""), (r"\fP", "")]
ALTERNATING = {"BR", "BI", "IB", "IR", "RB", "RI"}


def plain(text):
    for escape, replacement in ESCAPES:
        text = text.replace(escape, replacement)
    return text


def words(text):
    return " ".join(text.split())


def troff_arguments(rest):
    """A request's arguments: split at spaces, but for those in double quotes or escaped."""
    arguments, current, quoted, i = [], None, False, 0
    while i < len(rest):
        c = rest[i]
        if c == "\\" and i + 1 < len(rest):
            current = (current or "") + rest[i:i + 2]
            i += 2
            continue
        if c == '"':
            quoted = not quoted
            current = current or ""
        elif c == " " and not quoted:
            if current is not None:
                arguments.append(current)
            current = None
        else:
            current = (current or "") + c
        i += 1
    if current is not None:
        arguments.append(current)
    return [plain(a) for a in arguments]


def troff_line(line):
    """One line of a page as text: a font request's arguments (alternating ones run together)."""
    if not line.startswith("."):
        return plain(line)
    request, _, rest = line[1:].partition(" ")
    arguments = troff_arguments(rest)
    if request in ALTERNATING:
        return "".join(arguments)
    if request in ("B", "I"):
        return " ".join(arguments)
    return None  # a request that makes no text of its own


def read_page(path):
    """{section: [paragraphs]}; in OPTIONS each paragraph is (tag, text). A .TP's next line is its tag."""
    sections, section, paragraph, tag_next = {}, None, [], False

    def close():
        nonlocal paragraph
        if section is not None and paragraph:
            sections.setdefault(section, []).append(paragraph)
        paragraph = []

    with open(path) as page:
        for line in page.read().splitlines():
            if line.startswith(".SH"):
                close()
                section = plain(line[3:].strip().strip('"'))
                continue
            if line.split(" ")[0] in (".PP", ".TP", ".br", ".nf", ".fi"):
                close()
                tag_next = line.startswith(".TP")
                continue
            text = troff_line(line)
            if text is None:
                continue
            if tag_next:
                paragraph = [text, ""]
                tag_next = False
            elif section == "OPTIONS" and paragraph:
                paragraph[1] += " " + text
            else:
                paragraph.append(text)
    close()
    result = {}
    for name, paragraphs in sections.items():
        if name == "OPTIONS":
            result[name] = [(words(p[0]), words(p[1])) for p in paragraphs]
        else:
            result[name] = [words(" ".join(p)) for p in paragraphs]
    return result


def read_help(text):
    """(usage forms, description, [(option, text)], exit status) of a --help."""
    lines = text.splitlines()
    usage, description, options, status = [], [], [], []
    part = "usage"
    for line in lines:
        if part == "usage" and (line.startswith("usage:") or line.startswith("       ")):
            usage.append(words(line.replace("usage:", "", 1)))
            continue
        if line.startswith("Exit status:"):
            part = "status"
            status.append(line[len("Exit status:"):])
        elif part == "status":
            status.append(line)
        elif line.startswith("  -"):
            part = "options"
            tag, _, rest = line.strip().partition("  ")
            options.append([tag, rest])
        elif part == "options":
            options[-1][1] += " " + line
        else:
            part = "description"
            description.append(line)
    return usage, words(" ".join(description)), [(words(t), words(d)) for t, d in options], words(" ".join(status))


def compare(what, manual, shown):
    if manual != shown:
        failures.append(f"{what}:\n  manual page: {manual}\n  --help:      {shown}")


for tool in tools:
    name = os.path.basename(tool)
    result = subprocess.run([tool, "--help"], capture_output=True, text=True, env=dict(os.environ, DISPLAY=":4095"))
    if result.returncode != 0:
        failures.append(f"{name} --help exited {result.returncode}")
        continue
    usage, description, options, status = read_help(result.stdout)
    page = read_page(os.path.join(manual_dir, name + ".1"))

    compare(f"{name}: the usage forms", page.get("SYNOPSIS"), usage)
    compare(f"{name}: the description", (page.get("DESCRIPTION") or [""])[0], description)
    compare(f"{name}: the options", [tag for tag, _ in page.get("OPTIONS", [])], [tag for tag, _ in options])
    help_texts = dict(options)
    for tag, text in page.get("OPTIONS", []):
        if tag in help_texts:
            compare(f"{name}: {tag}", text, help_texts[tag])
    compare(f"{name}: the exit status", (page.get("EXIT STATUS") or [""])[0], status)

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
if failures:
    sys.exit(f"{len(failures)} difference(s) between the manual pages and --help")
print(f"manual_pages_test: {len(tools)} manual page(s) say what --help says")
