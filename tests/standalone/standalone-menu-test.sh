#!/usr/bin/env bash
# The Standalone app's first start, as a new user meets it, on a display of its own: the audio
# input starts muted and the window says so in its bar; the Options menu, used by mouse and
# keyboard, sets the factory preset "Wide Classic" and unmutes the input in one click, after
# which the bar is gone; closed and started again, the app has kept both.
# Usage: standalone-menu-test.sh STANDALONE PRESET_TABLE RENDER_TOOL WORK_DIR
set -euo pipefail

app=$1
table=$2
render=$3
work=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# A display of its own: keys go to whichever window has the focus.
source "$here/../support/own-display.sh"
python=/usr/bin/python3
preset="Wide Classic"

say() { echo "standalone-menu-test: $*"; }
die() { say "FAIL: $*" >&2; [[ -n ${pid:-} ]] && kill "$pid" 2>/dev/null; exit 1; }

rm -rf "$work"
mkdir -p "$work/home"
pid=

# start: runs the app with the test's home and waits for the window manager to hold its window.
start() {
    HOME=$work/home "$app" >>"$work/app.log" 2>&1 &
    pid=$!
    window=
    for _ in $(seq 600); do
        window=$(wmctrl -lp 2>/dev/null | awk -v pid="$pid" '$3 == pid { print $1; exit }' || true)
        [[ -n $window ]] && break
        sleep 0.05
    done
    [[ -n $window ]] || die "the app's window never appeared"
    # The app's own window inside the manager's frame: its place and size.
    client=$(xdotool search --pid "$pid" --onlyvisible | head -n 1)
    [[ -n $client ]] || die "xdotool finds no window of the app"
}

# geometry: X Y WIDTH HEIGHT of the app's window, once its size has settled.
geometry() {
    local last= now
    for _ in $(seq 40); do
        sleep 0.25
        now=$(xdotool getwindowgeometry --shell "$client" | tr '\n' ' ')
        [[ $now == "$last" ]] && break
        last=$now
    done
    eval "$now"
    echo "$X $Y $WIDTH $HEIGHT"
}

# The bar the framework shows while the input is muted is light yellow (#fafad2), 30 pixels high,
# below the window's title bar.
bar_shown() {
    local x y
    read -r x y _ _ < <(geometry)
    import -window root "$work/screen.png"
    [[ $(convert "$work/screen.png" -crop "1x1+$((x + 8))+$((y + 33))" -format '%[hex:p{0,0}]' info:) == FAFAD2* ]]
}

# options KEY...: opens the Options menu with a click on its button, then moves the mouse away
# so only the keys move through the menu.
options() {
    local x y
    read -r x y _ _ < <(geometry)
    xdotool mousemove $((x + 30)) $((y + 14)) click 1
    for _ in $(seq 40); do
        sleep 0.1
        # The menu is a window of its own, over the app's.
        [[ $(xdotool search --pid "$pid" --onlyvisible 2>/dev/null | wc -l) -gt 1 ]] && break
    done
    xdotool mousemove 0 0
    sleep 0.3
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.2
    done
}

# quit: closes the app through the window manager, as a user does, and checks it ended well.
quit() {
    local status=0
    for closes in 1 2; do
        wmctrl -i -c "$window"
        for _ in $(seq 200); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -0 "$pid" 2>/dev/null || break
    done
    kill -0 "$pid" 2>/dev/null && die "the app did not quit when its window was closed"
    wait "$pid" || status=$?
    pid=
    ((status == 0)) || die "the app exited with status $status"
}

say "first start in a fresh home"
start
read -r _ _ _ muted_height < <(geometry)
bar_shown || die "the first start shows no bar saying the input is muted"
say "the input starts muted, and the window's bar says so"

# Options: Audio/MIDI Settings..., Mute audio input, Factory Presets >, ...
position=$("$python" -c "import json, sys; print([p['name'] for p in json.load(open(sys.argv[1]))['presets']].index(sys.argv[2]))" "$table" "$preset")
downs=()
for _ in $(seq "$position"); do downs+=(Down); done
options Down Down Down Right "${downs[@]}" Return
options Down Down Return
read -r _ _ _ height < <(geometry)
((height == muted_height - 30)) || die "after unmuting, the window is $height high, not $((muted_height - 30))"
bar_shown && die "after unmuting, the bar is still there"
say "Options > Mute audio input unmutes the input in one click: the bar is gone"
quit

# What the app kept: the input unmuted and the preset's values, every other value at its default.
"$python" "$here/standalone_settings.py" read "$work/home/.config/Vesmire.settings" >"$work/kept.txt"
grep -qx "shouldMuteInput=0" "$work/kept.txt" || die "the app did not keep the input unmuted: $(head -n 1 "$work/kept.txt")"
"$render" --values >"$work/defaults.txt"
"$python" - "$table" "$preset" "$work/kept.txt" "$work/defaults.txt" <<'PY' || die "the app's state after choosing $preset is not the preset's"
import json, sys
table, name, kept, plugin_defaults = sys.argv[1:]
# The defaults as the plug-in itself gives them (switches as On and Off).
defaults = {}
for line in open(plugin_defaults):
    pid, _, text = line.rstrip("\n").split("\t")[:3]
    if pid.isalpha():
        defaults[pid] = {"On": 1.0, "Off": 0.0}.get(text) if text in ("On", "Off") else float(text)
wanted = dict(defaults, **next(p for p in json.load(open(table))["presets"] if p["name"] == name)["settings"])
found = {k: float(v) for k, v in (line.strip().split("=") for line in open(kept) if not line.startswith("shouldMuteInput"))}
# The parameters keep single-precision values on their steps: within a millionth of the range.
wrong = {k: (found.get(k), v) for k, v in wanted.items() if k not in found or abs(found[k] - v) > 1e-5 * max(1.0, abs(v))}
if wrong or set(found) != set(wanted):
    sys.exit(f"(kept, wanted): {wrong}, kept {sorted(found)}")
PY
say "Options > Factory Presets > $preset set every value as the preset has it"

start
bar_shown && die "started again, the app mutes the input once more"
quit
say "started again, the input stays unmuted; all checks passed"
