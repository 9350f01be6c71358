#!/usr/bin/env bash
# Opens the Windows build's editor in a Win32 host window under Wine on a virtual display,
# at 100% and scaled by the host and by the display's DPI, keeps what the window showed as
# PNGs, and compares them with the Linux build's pictures of the same values and scales.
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
python=/usr/bin/python3

winpath() {
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}

rm -rf "$work"
mkdir -p "$work"

# label, then the settings both builds get; the Windows test sets the same values through
# the plug-in's controller while its window is open.
states=(
    "defaults|"
    "depth-1500|--set depth=1500"
)
scales=(1.25 1.5 1.75 2)
percent() { "$python" -c "print(round($1 * 100))"; }

for entry in "${states[@]}"; do
    IFS='|' read -r label settings <<<"$entry"
    read -r -a settings <<<"$settings"
    "$snapshot" "${settings[@]}" "$work/linux-$label.png" >/dev/null
done
for scale in "${scales[@]}"; do
    "$snapshot" --scale "$scale" "$work/linux-scaled-$(percent "$scale").png" >/dev/null
done

# The display's DPI, as Windows' display settings set it; Wine reads it as each program starts.
# Outside the virtual display, the prefix's server must be gone before the display's programs
# start, or they would share its desktop without a screen.
set_dpi() {
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    "$wineserver" -w
}

# Wine's headless driver makes no top-level windows (CreateWindowEx fails with error 1400),
# so this part runs on a virtual display. Waiting for the prefix's server inside the display
# lets Wine close its windows before the display goes. The first run is every test at 96 DPI
# (100%); then the monitor-scale tests run again at each DPI.
dpis=(120 144 168 192)
set_dpi 96
status=0
VESMIRE_VST3_BUNDLE=$(winpath "$bundle") VESMIRE_EDITOR_CAPTURES=$(winpath "$work") \
    "$root/scripts/with-desktop.sh" bash -c '
        wine=$1 tests=$2 wineserver=$3 status=0
        shift 3
        "$wine" "$tests" --gtest_brief=1 || status=1
        for dpi in "$@"; do
            "$wine" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
            echo "editor-window-test: the view on a display at $dpi DPI"
            "$wine" "$tests" --gtest_brief=1 --gtest_filter="WindowsEditor.OpensAtTheMonitorsScale*" || status=1
        done
        "$wineserver" -w
        exit $status' \
    run "$wine" "$tests" "$wineserver" "${dpis[@]}" 2>&1 | tr -d '\r' || status=$?
set_dpi 96
((status == 0)) || { echo "editor-window-test: the editor tests failed under Wine" >&2; exit 1; }

failures=0
png() {
    local capture=$work/$1.bmp
    [[ -f $capture ]] || { echo "editor-window-test: no capture $capture" >&2; return 1; }
    # Without the time stamps, so the same picture gives the same file.
    convert "$capture" -strip -define png:exclude-chunks=date,time "$work/windows-$1.png"
    rm -f "$capture"
}

for entry in "${states[@]}"; do
    label=${entry%%|*}
    png "$label" || { failures=$((failures + 1)); continue; }
    "$python" "$here/compare_editor.py" "$label" "$work/windows-$label.png" "$work/linux-$label.png" \
        || failures=$((failures + 1))
done

# Every scaled view: the same pixels as the Linux build's at that scale outside the text, and
# the picture's edges at least 0.85 as steep as at 100%.
for scale in "${scales[@]}"; do
    pct=$(percent "$scale")
    for kind in scaled dpi dpi-first; do
        label=$kind-$pct
        png "$label" || { failures=$((failures + 1)); continue; }
        "$python" "$here/compare_editor.py" "$label" "$work/windows-$label.png" "$work/linux-scaled-$pct.png" "$scale" \
            || failures=$((failures + 1))
        "$python" "$here/../editor/measure_sharpness.py" "$label" "$work/windows-defaults.png" \
            "$work/windows-$label.png" "$scale" 0.85 || failures=$((failures + 1))
    done
done
rm -f "$work"/dpi-100.bmp "$work"/dpi-first-100.bmp

((failures == 0))
