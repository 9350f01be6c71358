#!/usr/bin/env bash
# Lays out what a user installs on Linux, as the tarball holds it, from the release build:
#   install.sh                       packaging/linux/install.sh
#   Vesmire.vst3/ Vesmire.lv2/       the plug-ins
#   Vesmire                          the Standalone app
#   vesmire-render vesmire-snapshot  the tools
#   Presets/*.vstpreset              the factory presets
#   share/applications/vesmire.desktop, share/icons/hicolor/NxN/apps/vesmire.png,
#   share/man/man1/*.1               the menu entry, its icon and the manual pages
# ./run.sh installs from this layout and scripts/package.sh packs it, so both install the same.
# Usage: scripts/stage-linux.sh DEST (after the release build; DEST is replaced)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest=$1
dist=$root/dist/linux
tools=$root/build/release/tools

"$root/scripts/install-deps.sh" build
for product in "$dist/Vesmire.vst3" "$dist/Vesmire.lv2" "$dist/Vesmire" "$tools/vesmire-render" "$tools/vesmire-snapshot"; do
    [[ -e $product ]] || { echo "stage-linux: $product is missing; build first (scripts/build.sh release)" >&2; exit 1; }
done
compgen -G "$root/dist/presets/*.vstpreset" >/dev/null \
    || { echo "stage-linux: no presets in dist/presets; build first (scripts/build.sh release)" >&2; exit 1; }

echo "stage-linux: laying out the per-user install in $dest"
rm -rf "$dest"
mkdir -p "$dest/Presets" "$dest/share/applications" "$dest/share/icons" "$dest/share/man/man1"
umask 022
cp -r "$dist/Vesmire.vst3" "$dist/Vesmire.lv2" "$dest/"
install -m 0755 "$dist/Vesmire" "$tools/vesmire-render" "$tools/vesmire-snapshot" "$root/packaging/linux/install.sh" "$dest/"
cp "$root"/dist/presets/*.vstpreset "$dest/Presets/"
install -m 0644 "$root/packaging/linux/vesmire.desktop" "$dest/share/applications/"
install -m 0644 "$root"/packaging/linux/*.1 "$dest/share/man/man1/"
icons=$(mktemp -d)
trap 'rm -rf "$icons"' EXIT
/usr/bin/python3 "$root/scripts/make_icon.py" "$icons" >/dev/null
cp -r "$icons/hicolor" "$dest/share/icons/"
