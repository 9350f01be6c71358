#!/usr/bin/env python3
"""Writes seed blobs for the state fuzzer into a folder: valid states and the edge cases
a restore must survive (short, wrong magic, lying lengths, broken UTF-8, deep nesting,
many attributes, instructions inside the root, odd roots and values)."""
import os
import re
import struct
import sys

PROCESSOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "processor")


def from_header(name, pattern):
    with open(os.path.join(PROCESSOR, name)) as f:
        return re.findall(pattern, f.read())


# The envelope's magic and the parameter IDs, as the plug-in defines them.
MAGIC = int(from_header("StateEnvelope.h", r"magic = (0x[0-9A-Fa-f]+);")[0], 16)
IDS = from_header("ParameterIDs.h", r'inline constexpr const char\* \w+ = "(\w+)";')
VALUES = ["0.8", "600", "20", "50", "0", "1", "90", "16000", "20", "1", "0"]
HEADER = b'<?xml version="1.0" encoding="UTF-8"?> '


def envelope(text, magic=MAGIC, length=None):
    if isinstance(text, str):
        text = text.encode("utf-8")
    return struct.pack("<Ii", magic, len(text) if length is None else length) + text + b"\0"


def state(entries, root="Parameters"):
    body = "".join(f'<PARAM id="{i}" value="{v}"/>' for i, v in entries)
    return HEADER + f"<{root}>{body}</{root}>".encode()


def main(folder):
    os.makedirs(folder, exist_ok=True)
    full = list(zip(IDS, VALUES))
    seeds = {
        "valid": envelope(state(full)),
        "valid-moved": envelope(state([(i, "3.6") for i in IDS])),
        "partial": envelope(state([("depth", "1234")])),
        "lower-case-root": envelope(state(full, "parameters")),
        "param-root": envelope(HEADER + b'<PARAM id="depth" value="5"/>'),
        "not-a-number": envelope(state([("depth", "abc"), ("volume", "9e99"), ("tempoScale", "-inf"), ("blend", "nan")])),
        "no-value": envelope(HEADER + b'<Parameters><PARAM id="depth"/></Parameters>'),
        "eight-bytes": struct.pack("<Ii", MAGIC, 0),
        "wrong-magic": envelope(state(full), magic=0x21324357),
        "huge-length": envelope(state(full), length=0x7FFFFFFF),
        "negative-length": envelope(state(full), length=-1),
        "short-length": envelope(state(full), length=40),
        "truncated-utf8": envelope(HEADER + b'<Parameters><PARAM id="d\xe2\x82" value="\xf0\x9f"/></Parameters>'),
        "deep": envelope(HEADER + b"<Parameters>" * 3000 + b"</Parameters>" * 3000),
        "many-attributes": envelope(HEADER + b"<Parameters" + b"".join(b' a%d="1"' % i for i in range(4000)) + b"/>"),
        "many-entries": envelope(HEADER + b"<Parameters>" + b'<PARAM id="x" value="1"/>' * 2000 + b"</Parameters>"),
        "comment-and-cdata": envelope(HEADER + b'<!-- <x> --><Parameters><![CDATA[<<>>]]><PARAM id="blend" value="7"/></Parameters>'),
        "instruction-in-root": envelope(HEADER + b'<Parameters><?x?>b<PARAM id="blend" value="7"/></Parameters>'),
        "closers-in-comment": envelope(HEADER + b"<Parameters><a><!--" + b"</a>" * 20 + b"-->" + b"<a>" * 20
                                       + b"</a>" * 21 + b'<PARAM id="blend" value="7"/></Parameters>'),
        "closers-in-value": envelope(HEADER + b'<Parameters><b x="' + b"</a>" * 20 + b'"/><PARAM id="blend" value="7"/></Parameters>'),
        "doctype-entity": envelope(b'<?xml version="1.0"?><!DOCTYPE Parameters [<!ENTITY e "<a><a></a></a>">]>'
                                   + b'<Parameters>&e;<PARAM id="blend" value="7"/></Parameters>'),
        "references": envelope(HEADER + b'<Parameters x="&amp;&#60;&#x3C;&LT;">&gt;&#10;<PARAM id="blend" value="7"/></Parameters>'),
    }
    for name, blob in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(blob)


if __name__ == "__main__":
    main(sys.argv[1])
