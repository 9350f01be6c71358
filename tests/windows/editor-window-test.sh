#!/usr/bin/env bash
# Opens the Windows build's editor in a Win32 host window under Wine on a virtual display,
# keeps what the window showed as PNGs, and compares them with the Linux build's pictures
# of the same parameter values.
# Usage: editor-window-test.sh WINE WINESERVER EDITOR_TESTS.exe WINDOWS_BUNDLE SNAPSHOT_TOOL WORK_DIR
#   (WINEPREFIX and the other Wine settings come from the caller, scripts/test-windows.sh)
set -euo pipefail

wine=$1
wineserver=$2
tests=$3
bundle=$4
snapshot=$5
work=$6
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

winpath() {
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}

rm -rf "$work"
mkdir -p "$work"

# label, then the settings both builds get; the Windows test sets the same values
# through the plug-in's controller while its window is open.
states=(
    "defaults|"
    "depth-1500|--set depth=1500"
)

for entry in "${states[@]}"; do
    read -r -a settings <<<"${entry#*|}"
    "$snapshot" "${settings[@]}" "$work/linux-${entry%%|*}.png" >/dev/null
done

# Wine's headless driver makes no top-level windows (CreateWindowEx fails with error 1400),
# so this part runs on a virtual display. Waiting for the prefix's server inside the display
# lets Wine close its windows before the display goes.
status=0
VESMIRE_VST3_BUNDLE=$(winpath "$bundle") VESMIRE_EDITOR_CAPTURES=$(winpath "$work") \
    "$root/scripts/with-desktop.sh" bash -c '"$1" "$2" --gtest_brief=1; status=$?; "$3" -w; exit $status' \
    run "$wine" "$tests" "$wineserver" 2>&1 | tr -d '\r' || status=$?
((status == 0)) || { echo "editor-window-test: the editor tests failed under Wine" >&2; exit 1; }

failures=0
for entry in "${states[@]}"; do
    label=${entry%%|*}
    capture=$work/$label.bmp
    [[ -f $capture ]] || { echo "editor-window-test: no capture $capture" >&2; failures=$((failures + 1)); continue; }
    # Without the time stamps, so the same picture gives the same file.
    convert "$capture" -strip -define png:exclude-chunks=date,time "$work/windows-$label.png"
    rm -f "$capture"
    /usr/bin/python3 "$here/compare_editor.py" "$label" "$work/windows-$label.png" "$work/linux-$label.png" \
        || failures=$((failures + 1))
done

((failures == 0))
