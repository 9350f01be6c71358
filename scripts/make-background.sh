#!/usr/bin/env bash
# Renders the editor background picture resources/bg3.png (450x310 RGBA) and, from the same
# drawing, the same picture larger for windows drawn above 100%: bg3_1_5x.png (675x465),
# bg3_1_75x.png (788x543) and bg3_2x.png (900x620).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"

echo "make-background: rendering resources/bg3.png and its 1.5, 1.75 and 2 times larger pictures with python3-cairo and DejaVu fonts"

"$here/install-deps.sh" docs

mkdir -p "$root/resources"
# Debian's interpreter: the PATH python may not see Debian's python3-cairo.
/usr/bin/python3 "$here/make_background.py" "$root/resources/bg3.png"
/usr/bin/python3 "$here/make_background.py" "$root/resources/bg3_1_5x.png" 1.5
/usr/bin/python3 "$here/make_background.py" "$root/resources/bg3_1_75x.png" 1.75
/usr/bin/python3 "$here/make_background.py" "$root/resources/bg3_2x.png" 2
