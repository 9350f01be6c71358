#!/usr/bin/env python3
"""Packs a folder into a zip archive reproducibly: sorted entries, fixed times and modes,
so the same files always pack to the same bytes.
Usage: make_zip.py OUT.zip FOLDER (run from the folder's parent)"""
import os
import sys
import zipfile


def main(out, top):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for folder, dirs, files in sorted(os.walk(top)):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                info = zipfile.ZipInfo(path, date_time=(2026, 1, 1, 0, 0, 0))
                info.external_attr = 0o644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    z.writestr(info, f.read())


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
