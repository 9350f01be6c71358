#!/usr/bin/env bash
# Builds the Debian package dist/vesmire_<version>-<revision>_amd64.deb from the release build
# with dpkg's own tools (dpkg-shlibdeps, dpkg-gencontrol, dpkg-deb), laid out as Debian's policy
# and the VST3 and LV2 conventions ask; its control data comes from packaging/debian/.
# Usage: scripts/make-deb.sh (after the release build)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/scripts/install-deps.sh" package

upstream=$(cat build/release/vesmire-version.txt)
# The packaging's own revision of an upstream version.
revision=1
version=$upstream-$revision
dist=$root/dist/linux
tools=$root/build/release/tools
for product in "$dist/Vesmire.vst3" "$dist/Vesmire.lv2" "$dist/Vesmire" "$tools/vesmire-render" "$tools/vesmire-snapshot"; do
    [[ -e $product ]] || { echo "make-deb: $product is missing; build first (scripts/build.sh release)" >&2; exit 1; }
done
compgen -G "$root/dist/presets/*.vstpreset" >/dev/null || { echo "make-deb: no presets in dist/presets; build first (scripts/build.sh release)" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
umask 022
# Where dpkg-shlibdeps and dpkg-gencontrol look for the package's files.
pkg=$stage/debian/vesmire
mkdir -p "$pkg/DEBIAN" "$pkg/usr/bin" "$pkg/usr/lib/vst3" "$pkg/usr/lib/lv2" "$pkg/usr/share/doc/vesmire" \
    "$pkg/usr/share/applications" "$pkg/usr/share/man/man1" "$pkg/usr/share/lintian/overrides" \
    "$pkg/usr/share/vst3/presets/Corvane/Vesmire"

# Bundles are copied as whole folders: what a bundle holds is the build's business.
cp -r "$dist/Vesmire.vst3" "$pkg/usr/lib/vst3/"
cp -r "$dist/Vesmire.lv2" "$pkg/usr/lib/lv2/"
install -m 0755 "$dist/Vesmire" "$pkg/usr/bin/vesmire"
install -m 0755 "$tools/vesmire-render" "$tools/vesmire-snapshot" "$pkg/usr/bin/"
# As dh_strip does: the symbol tables and notes stay out of the installed programs.
find "$pkg/usr/lib" -name '*.so' -exec strip --remove-section=.comment --remove-section=.note --strip-unneeded {} +
strip --remove-section=.comment --remove-section=.note "$pkg"/usr/bin/*

# Steinberg's system-wide factory preset folder for Linux.
cp "$root"/dist/presets/*.vstpreset "$pkg/usr/share/vst3/presets/Corvane/Vesmire/"

install -m 0644 packaging/linux/vesmire.desktop "$pkg/usr/share/applications/"
/usr/bin/python3 scripts/make_icon.py "$stage/icons"
mkdir -p "$pkg/usr/share/icons"
cp -r "$stage/icons/hicolor" "$pkg/usr/share/icons/"
for manual in packaging/linux/*.1; do
    gzip -9n <"$manual" >"$pkg/usr/share/man/man1/$(basename "$manual").gz"
done
install -m 0644 packaging/debian/lintian-overrides "$pkg/usr/share/lintian/overrides/vesmire"

doc=$pkg/usr/share/doc/vesmire
install -m 0644 packaging/debian/copyright "$doc/copyright"
gzip -9n <README.md >"$doc/README.md.gz"
gzip -9n <CHANGELOG.md >"$doc/changelog.gz"

# The package's own changelog: one entry for this revision, dated by the commit it is built
# from, so the same commit packs to the same bytes.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date -d '2026-01-01 00:00Z' +%s)}
maintainer=$(sed -n 's/^Maintainer: //p' packaging/debian/control)
cat >"$stage/debian/changelog" <<ENTRY
vesmire ($version) unstable; urgency=medium

  * Vesmire $upstream for Debian 12 and systems built on it: the VST3 plug-in in
    /usr/lib/vst3, the LV2 plug-in in /usr/lib/lv2, the standalone program as
    /usr/bin/vesmire, the tools vesmire-render and vesmire-snapshot, and the
    factory presets in /usr/share/vst3/presets.

 -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
ENTRY
gzip -9n <"$stage/debian/changelog" >"$doc/changelog.Debian.gz"
cp packaging/debian/control "$stage/debian/control"

find "$pkg" -type d -exec chmod 0755 {} +
find "$pkg" -type f ! -path "$pkg/usr/bin/*" -exec chmod 0644 {} +

(
    cd "$stage"
    # The libraries the programs link, for the Depends field.
    mapfile -t libraries < <(find "$pkg/usr/lib" -name '*.so' | sort)
    dpkg-shlibdeps -Tdebian/vesmire.substvars "$pkg"/usr/bin/* "${libraries[@]}"
    dpkg-gencontrol -pvesmire -Tdebian/vesmire.substvars -Pdebian/vesmire
)
(cd "$pkg" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$pkg/DEBIAN/md5sums"
chmod 0644 "$pkg/DEBIAN/md5sums"

out="dist/vesmire_${version}_amd64.deb"
echo "make-deb: writing $out"
# dist/ holds one package: the one this build makes.
rm -f dist/vesmire_*.deb
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$out" >/dev/null
