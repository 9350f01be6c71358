#!/usr/bin/env python3
"""Checks the release files in dist/: their names carry the version, their checksums match
SHA256SUMS, and each holds exactly what a user needs and nothing else. The setup program is a
64-bit Windows program asking for administrator rights, with its version record and icon; the
Debian package's fields and files are what dpkg and lintian expect of it.

Usage: check_packages.py DIST_DIR VERSION
"""
import hashlib
import io
import os
import re
import subprocess
import sys
import tarfile
import zipfile

import pefile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def main(dist, version):
    problems = []
    presets = sorted(f"Presets/{name}" for name in os.listdir(os.path.join(dist, "presets")) if name.endswith(".vstpreset"))
    if not presets:
        problems.append("dist/presets holds no .vstpreset file")
    linux = f"Vesmire-{version}-linux-x86_64"
    windows = f"Vesmire-{version}-windows-x64"

    sums = {}
    for line in open(os.path.join(dist, "SHA256SUMS")):
        digest, name = line.split()
        sums[name] = digest
    debs = [name for name in sums if re.fullmatch(rf"vesmire_{re.escape(version)}-[0-9]+_amd64\.deb", name)]
    setup = f"{windows}-setup.exe"
    if sorted(sums) != sorted([f"{linux}.tar.gz", f"{windows}.zip", setup, *debs[:1]]) or len(debs) != 1:
        problems.append(f"SHA256SUMS lists {sorted(sums)}")
    for name, digest in sums.items():
        actual = hashlib.sha256(open(os.path.join(dist, name), "rb").read()).hexdigest()
        if actual != digest:
            problems.append(f"{name}: checksum differs from SHA256SUMS")

    with tarfile.open(os.path.join(dist, f"{linux}.tar.gz")) as tar:
        members = {m.name: m for m in tar.getmembers() if not m.isdir()}
        programs = ("Vesmire", "vesmire-render", "vesmire-snapshot")
        expected = {f"{linux}/{p}" for p in (
            "Vesmire.vst3/Contents/x86_64-linux/Vesmire.so", "Vesmire.vst3/Contents/x86_64-linux/VesmireFramework.so",
            "Vesmire.lv2/manifest.ttl", "Vesmire.lv2/dsp.ttl", "Vesmire.lv2/ui.ttl", "Vesmire.lv2/presets.ttl",
            "Vesmire.lv2/libVesmire.so", "Vesmire.lv2/libVesmireLv2.so", *programs, "install.sh", "INSTALL.txt", "LICENSE",
            "share/applications/vesmire.desktop", *(f"share/man/man1/{p.lower()}.1" for p in programs),
            *(f"share/icons/hicolor/{n}x{n}/apps/vesmire.png" for n in ICON_SIZES), *presets)}
        if set(members) != expected:
            problems.append(f"tarball: missing {sorted(expected - set(members))}, unexpected {sorted(set(members) - expected)}")
        for name in programs:
            program = members.get(f"{linux}/{name}")
            if program is not None and (not program.mode & 0o111 or tar.extractfile(program).read(4) != b"\x7fELF"):
                problems.append(f"tarball: {name} is not an executable ELF program")
        script = members.get(f"{linux}/install.sh")
        if script is not None and (not script.mode & 0o111 or tar.extractfile(script).read() != open(os.path.join(ROOT, "packaging/linux/install.sh"), "rb").read()):
            problems.append("tarball: install.sh is not the executable packaging/linux/install.sh")
        entry = members.get(f"{linux}/share/applications/vesmire.desktop")
        if entry is not None and not {"Exec=vesmire", "Icon=vesmire"} <= set(tar.extractfile(entry).read().decode().splitlines()):
            problems.append("tarball: the desktop entry does not start vesmire with its icon")
        install = members.get(f"{linux}/INSTALL.txt")
        text = tar.extractfile(install).read().decode() if install is not None else ""
        for needed in ("$ ./install.sh", "$ mkdir -p ~/.vst3/presets/Corvane/Vesmire", "~/.local/bin/vesmire", f"Vesmire {version},"):
            if needed not in text:
                problems.append(f"tarball: INSTALL.txt does not say '{needed}'")

    with zipfile.ZipFile(os.path.join(dist, f"{windows}.zip")) as z:
        names = set(n for n in z.namelist() if not n.endswith("/"))
        expected = {f"{windows}/{p}" for p in ("Vesmire.vst3/Contents/x86_64-win/Vesmire.vst3", "Vesmire.vst3/Contents/x86_64-win/VesmireFramework.dll",
                                               "INSTALL.txt", "LICENSE.txt", *presets)}
        if names != expected:
            problems.append(f"zip: missing {sorted(expected - names)}, unexpected {sorted(names - expected)}")
        dll = f"{windows}/Vesmire.vst3/Contents/x86_64-win/Vesmire.vst3"
        if dll in names and z.read(dll)[:2] != b"MZ":
            problems.append("zip: the plug-in is not a Windows library")
        if f"{windows}/INSTALL.txt" in names and b"Common Files\\VST3" not in z.read(f"{windows}/INSTALL.txt"):
            problems.append("zip: INSTALL.txt does not say where the bundle goes")
        if f"{windows}/INSTALL.txt" in names and b"%USERPROFILE%\\Documents\\VST3 Presets\\Corvane\\Vesmire\\" not in z.read(f"{windows}/INSTALL.txt"):
            problems.append("zip: INSTALL.txt does not say where the presets go")
        for preset in presets:
            if f"{windows}/{preset}" in names and z.read(f"{windows}/{preset}") != open(os.path.join(dist, "presets", preset[8:]), "rb").read():
                problems.append(f"zip: {preset} is not the built one")

    if setup in sums:
        problems += check_setup(os.path.join(dist, setup), version)
    if debs:
        problems += check_deb(os.path.join(dist, debs[0]), dist, version, presets)

    for p in problems:
        print("FAIL:", p)
    print("check-packages:", "release files are complete and match their checksums" if not problems else f"{len(problems)} problem(s)")
    return 1 if problems else 0


def check_setup(path, version):
    problems = []
    pe = pefile.PE(path)
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        problems.append("setup: not a 64-bit Windows program")
    strings = {}
    for info in getattr(pe, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    for key, expected in (("CompanyName", "Corvane"), ("ProductName", "Vesmire"), ("FileVersion", version)):
        if strings.get(key) != expected:
            problems.append(f"setup: version record's {key} is {strings.get(key)!r}, not {expected!r}")
    resources = {entry.id: entry for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries}
    if pefile.RESOURCE_TYPE["RT_GROUP_ICON"] not in resources:
        problems.append("setup: no icon")
    manifest = resources.get(pefile.RESOURCE_TYPE["RT_MANIFEST"])
    text = b""
    if manifest is not None:
        data = manifest.directory.entries[0].directory.entries[0].data.struct
        text = pe.get_data(data.OffsetToData, data.Size)
    if b'level="requireAdministrator"' not in text:
        problems.append("setup: its manifest does not ask for administrator rights")
    return problems


def deb_member(path, member):
    return subprocess.run(["dpkg-deb", member, path], check=True, capture_output=True).stdout


def check_deb(path, dist, version, presets):
    problems = []
    fields = {}
    for line in subprocess.run(["dpkg-deb", "--field", path], check=True, capture_output=True, text=True).stdout.splitlines():
        if not line.startswith(" ") and ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    for key, expected in (("Package", "vesmire"), ("Architecture", "amd64"), ("Section", "sound")):
        if fields.get(key) != expected:
            problems.append(f"deb: {key} is {fields.get(key)!r}, not {expected!r}")
    if not re.fullmatch(rf"{re.escape(version)}-[0-9]+", fields.get("Version", "")):
        problems.append(f"deb: Version {fields.get('Version')!r} is not {version} with a revision")
    for library in ("libc6", "libx11-6", "libfreetype6"):
        if not re.search(rf"(^|, ){library}\b", fields.get("Depends", "")):
            problems.append(f"deb: Depends names no {library}: {fields.get('Depends')!r}")

    def bundle_files(name, under):
        top = os.path.join(dist, "linux", name)
        return {f"{under}/{name}/{os.path.relpath(os.path.join(folder, f), top)}"
                for folder, _, files in os.walk(top) for f in files}

    programs = ("vesmire", "vesmire-render", "vesmire-snapshot")
    expected = {
        *(f"usr/bin/{p}" for p in programs), *(f"usr/share/man/man1/{p}.1.gz" for p in programs),
        "usr/share/applications/vesmire.desktop", "usr/share/lintian/overrides/vesmire",
        *(f"usr/share/doc/vesmire/{f}" for f in ("copyright", "changelog.gz", "changelog.Debian.gz", "README.md.gz")),
        *(f"usr/share/icons/hicolor/{n}x{n}/apps/vesmire.png" for n in ICON_SIZES),
        *(f"usr/share/vst3/presets/Corvane/Vesmire/{p[len('Presets/'):]}" for p in presets),
        *bundle_files("Vesmire.vst3", "usr/lib/vst3"), *bundle_files("Vesmire.lv2", "usr/lib/lv2"),
    }
    with tarfile.open(fileobj=io.BytesIO(deb_member(path, "--fsys-tarfile"))) as tar:
        members = {m.name[2:]: m for m in tar.getmembers() if m.name.startswith("./")}
        files = {name for name, m in members.items() if not m.isdir()}
        if files != expected:
            problems.append(f"deb: missing {sorted(expected - files)}, unexpected {sorted(files - expected)}")
        for name, m in members.items():
            mode = 0o755 if m.isdir() or name.startswith("usr/bin/") else 0o644
            if (m.uid, m.gid, m.mode & 0o7777) != (0, 0, mode):
                problems.append(f"deb: {name} is {m.uid}:{m.gid} {oct(m.mode & 0o7777)}, not root's {oct(mode)}")
        for preset in presets:
            name = f"usr/share/vst3/presets/Corvane/Vesmire/{preset[len('Presets/'):]}"
            if name in members and tar.extractfile(members[name]).read() != open(os.path.join(dist, "presets", preset[8:]), "rb").read():
                problems.append(f"deb: {preset} is not the built one")
        entry = members.get("usr/share/applications/vesmire.desktop")
        if entry is not None:
            lines = tar.extractfile(entry).read().decode().splitlines()
            if "Exec=vesmire" not in lines or "Icon=vesmire" not in lines:
                problems.append("deb: the desktop entry does not start /usr/bin/vesmire with its icon")
    return problems


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
