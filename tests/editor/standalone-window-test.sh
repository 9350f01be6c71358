#!/usr/bin/env bash
# Starts the Standalone app in a real window, checks that the window shows exactly
# what the editor draws off screen, and that the app quits cleanly when closed.
# Usage: standalone-window-test.sh STANDALONE SNAPSHOT_TOOL WORK_DIR  (needs an X display with a window manager)
set -euo pipefail

app=$1
snapshot=$2
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$work"

"$snapshot" "$work/expected.png" >/dev/null

# A private settings folder, so the app starts as it would on a fresh machine.
export HOME="$work/home"
rm -rf "$HOME"
mkdir -p "$HOME"

"$app" >"$work/app.log" 2>&1 &
pid=$!

# Waits are polls with generous limits: a loaded CI machine can be slow to map
# and paint a window, and only a window that never comes right should fail.
window=""
for _ in $(seq 600); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Vesmire": \("Vesmire"/ { print $1; exit }') || true
    [[ -n $window ]] && break
    sleep 0.05
done

if [[ -z $window ]]; then
    kill "$pid" 2>/dev/null || true
    echo "standalone-window-test: no Vesmire window appeared" >&2
    cat "$work/app.log" >&2
    exit 1
fi

# The first paint lands some time after the window maps; take screenshots until
# the editor shows, and keep the last one for the verdict below.
for _ in $(seq 60); do
    sleep 0.5
    import -window root "$work/screen.png"
    /usr/bin/python3 "$here/compare_window.py" "$work/screen.png" "$work/expected.png" >/dev/null && break
done

# Close it as a user would, through the window manager.
wmctrl -i -c "$window"
status=0
for _ in $(seq 400); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    echo "standalone-window-test: the app did not quit when its window was closed" >&2
    exit 1
fi
wait "$pid" || status=$?
if ((status != 0)); then
    echo "standalone-window-test: the app exited with status $status" >&2
    exit 1
fi

/usr/bin/python3 "$here/compare_window.py" "$work/screen.png" "$work/expected.png"
