#!/usr/bin/env bash
# Makes the release files in dist/, named with the project's version, and lists them
# with their SHA-256 checksums in dist/SHA256SUMS.
#   dist/Vesmire-<version>-linux-x86_64.tar.gz       what scripts/stage-linux.sh lays out (VST3, LV2,
#                                                    Standalone, tools, Presets/, menu entry, icon,
#                                                    manual pages, install.sh), INSTALL.txt, LICENSE
#   dist/Vesmire-<version>-windows-x64.zip           the Vesmire.vst3 bundle, Presets/, INSTALL.txt, LICENSE
#   dist/Vesmire-<version>-windows-x64-setup.exe     the Windows setup program (scripts/make-setup.sh)
#   dist/vesmire_<version>-<revision>_amd64.deb      the Debian package (scripts/make-deb.sh)
# Builds what is missing first.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

[[ -d dist/linux/Vesmire.vst3 && -d dist/linux/Vesmire.lv2 && -f dist/linux/Vesmire && -d dist/presets && -x build/release/tools/vesmire-render ]] \
    || { scripts/install-deps.sh build; scripts/build.sh release; }
[[ -f dist/windows/Vesmire.vst3/Contents/x86_64-win/Vesmire.vst3 ]] || scripts/build-windows.sh

version=$(cat build/release/vesmire-version.txt)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

linux="Vesmire-$version-linux-x86_64"
scripts/stage-linux.sh "$stage/$linux" >/dev/null
cp LICENSE "$stage/$linux/LICENSE"
sed "s/@VERSION@/$version/g" packaging/linux/INSTALL.txt >"$stage/$linux/INSTALL.txt"

windows="Vesmire-$version-windows-x64"
mkdir -p "$stage/$windows"
cp -r dist/windows/Vesmire.vst3 "$stage/$windows/"
cp LICENSE "$stage/$windows/LICENSE.txt"
cp -r dist/presets "$stage/$windows/Presets"
cat >"$stage/$windows/INSTALL.txt" <<TEXT
Vesmire $version, a stereo chorus by Corvane, for Windows 10 and 11 (64-bit).

Copy the folder Vesmire.vst3 into
    C:\\Program Files\\Common Files\\VST3
then let your DAW rescan its plug-ins: Vesmire appears as an effect by Corvane.

For the factory presets, copy the files in the folder Presets into
    %USERPROFILE%\\Documents\\VST3 Presets\\Corvane\\Vesmire\\
(make the folder if it is not there); your DAW lists them among Vesmire's presets.
TEXT
sed -i 's/$/\r/' "$stage/$windows/INSTALL.txt"

echo "package: writing dist/$linux.tar.gz and dist/$windows.zip"
# Fixed owners and times, so the same build packs to the same bytes.
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime='2026-01-01 00:00Z' \
    -C "$stage" -czf "dist/$linux.tar.gz" "$linux"
(cd "$stage" && /usr/bin/python3 "$root/scripts/make_zip.py" "$root/dist/$windows.zip" "$windows")

scripts/make-setup.sh
scripts/make-deb.sh

(cd dist && sha256sum "$linux.tar.gz" "$windows.zip" "$windows-setup.exe" vesmire_"$version"-*_amd64.deb >SHA256SUMS)
cat dist/SHA256SUMS
