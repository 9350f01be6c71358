#!/usr/bin/env bash
# Runs a command on a virtual X display with a window manager, the way a
# musician's desktop is set up, and tears both down afterwards.
# Usage: scripts/with-desktop.sh COMMAND [ARGS...]
set -euo pipefail

if [[ -z ${VESMIRE_DESKTOP:-} ]]; then
    export VESMIRE_DESKTOP=1
    exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT

for _ in $(seq 400); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done

"$@"
