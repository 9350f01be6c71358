#!/usr/bin/python3
"""Reads and writes the Standalone app's settings file (~/.config/Vesmire.settings), the
framework's properties file: the input's mute, the audio setup and the plug-in's state, which
the framework keeps in its own base64 form.

standalone_settings.py read SETTINGS
    prints "shouldMuteInput=0|1", then "ID=VALUE" for each parameter in the saved state
standalone_settings.py write SETTINGS --jack RATE BLOCK [ID=VALUE]...
    writes settings for a first start on JACK's "system" ports at that rate and block
    length, the input not muted, and a state with those parameter values
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

# The framework's base64 alphabet: six bits a character, least significant bits first,
# after the length in bytes and a dot.
ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
# The state's envelope: magic "VC2!", the text's length, the text, a zero byte.
MAGIC = 0x21324356


def decode(text):
    size, _, chars = text.partition(".")
    bits = sum(ALPHABET.index(c) << (6 * i) for i, c in enumerate(chars))
    return (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


def encode(data):
    bits = int.from_bytes(data, "little")
    return f"{len(data)}." + "".join(ALPHABET[(bits >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6))


def read(path):
    values = {e.get("name"): e for e in ElementTree.parse(path).getroot().iter("VALUE")}
    print(f"shouldMuteInput={values['shouldMuteInput'].get('val')}")
    state = decode(values["filterState"].get("val"))
    magic, length = struct.unpack_from("<II", state)
    if magic != MAGIC:
        raise SystemExit(f"{path}: the saved state has no envelope")
    for param in ElementTree.fromstring(state[8:8 + length].rstrip(b"\0")).iter("PARAM"):
        print(f"{param.get('id')}={param.get('value')}")
    return 0


def write(path, *args):
    if args[0] != "--jack":
        raise SystemExit("usage: write SETTINGS --jack RATE BLOCK [ID=VALUE]...")
    rate, block, settings = args[1], args[2], args[3:]
    params = "".join(f'<PARAM id="{s.split("=")[0]}" value="{s.split("=")[1]}"/>' for s in settings)
    text = f'<?xml version="1.0" encoding="UTF-8"?>\n<Parameters>{params}</Parameters>'.encode() + b"\0"
    state = struct.pack("<II", MAGIC, len(text)) + text
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n'
                f'  <VALUE name="filterState" val="{encode(state)}"/>\n'
                '  <VALUE name="audioSetup">\n'
                f'    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"'
                f' audioDeviceRate="{rate}" audioDeviceBufferSize="{block}"/>\n'
                '  </VALUE>\n'
                '  <VALUE name="shouldMuteInput" val="0"/>\n'
                '</PROPERTIES>\n')
    return 0


if __name__ == "__main__":
    sys.exit({"read": read, "write": write}[sys.argv[1]](*sys.argv[2:]))
