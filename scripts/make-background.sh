#!/usr/bin/env bash
# Renders the editor background picture resources/bg3.png (450x310 RGBA).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
out="$root/resources/bg3.png"

echo "make-background: rendering $out with python3-cairo and DejaVu fonts"

"$here/install-deps.sh" docs

mkdir -p "$root/resources"
# Debian's interpreter: the PATH python may not see Debian's python3-cairo.
/usr/bin/python3 "$here/make_background.py" "$out"
