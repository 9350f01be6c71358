#!/usr/bin/env bash
# Remakes every picture in the user guide from the built plug-in: the window snapshots
# (100% and 200%), the window with its keyboard focus ring and the plots, written to docs/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh build test docs
scripts/build.sh release Vesmire_VST3 vesmire-render vesmire-snapshot vesmire_editor_tests -- -DVESMIRE_BUILD_TESTS=ON
scripts/render-demo.sh >/dev/null

echo "make-figures: drawing docs/window.png, docs/window-200.png and the plots"
build/release/tools/vesmire-snapshot docs/window.png >/dev/null
build/release/tools/vesmire-snapshot --scale 2 docs/window-200.png >/dev/null

# The keyboard focus ring, on Depth, as the window shows it on a display at 100% and 200%:
# the focus ring test keeps what it read back from the screen.
echo "make-figures: the focus ring at 100% and 200% (docs/window-focus.png, docs/window-focus-200.png)"
captures=build/figures/focus-ring
rm -rf "$captures"
mkdir -p "$captures"
VESMIRE_EDITOR_CAPTURES=$root/$captures scripts/with-desktop.sh build/release/tests/editor/vesmire_editor_tests \
    --gtest_filter='Scales/RingedEditor.*' >/dev/null
# Without the time stamps, so the same picture gives the same file.
convert "$captures/focus-ring-100.ppm" -strip -define png:exclude-chunks=date,time docs/window-focus.png
convert "$captures/focus-ring-200.ppm" -strip -define png:exclude-chunks=date,time docs/window-focus-200.png
/usr/bin/python3 scripts/make_figures.py build/release/tools/vesmire-render dist/linux/Vesmire.vst3 \
    build/figures docs out/demo-input.wav out/demo-chorus.wav
ls docs/*.png
