#!/usr/bin/env bash
# Runs a test program that embeds the built plug-in's window (the VST3 view or the LV2 UI) in
# an X window of the test's own at 100% and at the host's scale of 125-200%, keeps what the
# window showed at each scale, then checks each picture against vesmire-snapshot's at the same
# scale and measures how sharp the background's edges are against 100%: at least 0.85 at
# every scale.
# Usage: hosted-editor-test.sh TESTS SNAPSHOT_TOOL WORK_DIR  (needs an X display)
#   TESTS writes hosted-100.ppm, hosted-125.ppm ... hosted-200.ppm into $VESMIRE_EDITOR_CAPTURES.
set -euo pipefail

tests=$1
snapshot=$2
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3

rm -rf "$work"
mkdir -p "$work"

VESMIRE_EDITOR_CAPTURES=$work "$tests" --gtest_brief=1

failures=0
convert "$work/hosted-100.ppm" "$work/hosted-100.png"
"$snapshot" "$work/expected-100.png" >/dev/null
"$python" "$here/compare_window.py" "$work/hosted-100.png" "$work/expected-100.png" || failures=$((failures + 1))

# The first line is 100% against itself: the figures every other scale is measured by.
for scale in 1 1.25 1.5 1.75 2; do
    pct=$("$python" -c "print(round($scale * 100))")
    if ((pct != 100)); then
        convert "$work/hosted-$pct.ppm" "$work/hosted-$pct.png"
        "$snapshot" --scale "$scale" "$work/expected-$pct.png" >/dev/null
        echo -n "hosted at $pct%: " && "$python" "$here/compare_window.py" "$work/hosted-$pct.png" "$work/expected-$pct.png" \
            || failures=$((failures + 1))
    fi
    "$python" "$here/measure_sharpness.py" "hosted at $pct%" "$work/hosted-100.png" "$work/hosted-$pct.png" "$scale" 0.85 \
        || failures=$((failures + 1))
done
rm -f "$work"/*.ppm

((failures == 0))
