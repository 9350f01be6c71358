#!/usr/bin/python3
"""Checks a per-user install against the README's install table: every Linux row's place in its
last column ("./run.sh, zip or tarball (for one user)") must be there in HOME, and be what the
row names (a plug-in bundle with its library, a program, preset files).

check_user_install.py README.md HOME
    prints each place it found; exits 1 naming what is missing
"""
import glob
import os
import re
import sys


def linux_rows(readme):
    """(format, place) for each Linux row of the install table, as written there."""
    rows = []
    for line in open(readme, encoding="utf-8"):
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if line.startswith("| Linux") and len(cells) == 4:
            rows.append((cells[1], cells[3]))
    return rows


def places(format_cell, place_cell, home):
    """The paths a row promises, in HOME: its place, or for a folder, each program the row names."""
    place = re.search(r"`(~/[^`]*)`", place_cell)
    if place is None:
        raise SystemExit(f"FAIL: the README's row for {format_cell} gives no place in the home: {place_cell}")
    path = os.path.join(home, place.group(1)[2:])
    if path.endswith("/"):
        return [path + name for name in re.findall(r"`([\w.-]+)`", format_cell)]
    return [path]


def check(path):
    """What is missing from the thing at path, by its kind; None when nothing is."""
    found = glob.glob(path)
    if not found:
        return "not there"
    if path.endswith(".vst3"):
        return None if glob.glob(os.path.join(path, "Contents", "x86_64-linux", "*.so")) else "no library inside"
    if path.endswith(".lv2"):
        return None if os.path.isfile(os.path.join(path, "manifest.ttl")) and glob.glob(os.path.join(path, "*.so")) \
            else "no manifest.ttl and library inside"
    if "/bin/" in path:
        return None if os.access(path, os.X_OK) and os.path.isfile(path) else "not a program"
    return None


def main(readme, home):
    rows = linux_rows(readme)
    if len(rows) < 4:
        raise SystemExit(f"FAIL: the README's install table has {len(rows)} Linux rows")
    missing = []
    for format_cell, place_cell in rows:
        for path in places(format_cell, place_cell, home):
            shown = "~/" + os.path.relpath(path, home)
            problem = check(path)
            if problem:
                missing.append(f"{shown} ({format_cell}): {problem}")
            else:
                print(f"{shown}: {len(glob.glob(path))} in place ({format_cell})")
    if missing:
        print("FAIL: not where the README's install table says: " + "; ".join(missing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
