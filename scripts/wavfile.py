"""Reads and writes 32-bit float WAV files, the format our renders use, and finds the
chunks of a WAV file in any format."""
import struct

import numpy as np

WAVE_FORMAT_IEEE_FLOAT = 3
WAVE_FORMAT_EXTENSIBLE = 0xFFFE


def write_float(path, rate, samples):
    """samples: float32 array shaped (frames, channels)."""
    samples = np.ascontiguousarray(samples, dtype="<f4")
    frames, channels = samples.shape
    data = samples.tobytes()
    fmt = struct.pack("<HHIIHH", WAVE_FORMAT_IEEE_FLOAT, channels, rate, rate * channels * 4, channels * 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_chunks(path):
    """The bodies of the fmt and data chunks of a RIFF WAVE file, in any sample format."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF WAVE file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        chunk, size = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        body = blob[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = body
        elif chunk == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    return fmt, data


def read_float(path):
    """Returns (rate, float32 array shaped (frames, channels)); refuses anything but 32-bit float."""
    fmt, data = read_chunks(path)
    tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", fmt)
    if tag == WAVE_FORMAT_EXTENSIBLE:
        # The sub-format GUID starts with the plain format tag.
        tag = struct.unpack_from("<H", fmt, 24)[0]
    if tag != WAVE_FORMAT_IEEE_FLOAT or bits != 32:
        raise ValueError(f"{path}: format tag {tag}, {bits} bits; expected 32-bit float")
    samples = np.frombuffer(data[:len(data) // (4 * channels) * 4 * channels], dtype="<f4")
    return rate, samples.reshape(-1, channels)
