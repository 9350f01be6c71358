#!/usr/bin/env bash
# The Standalone app on JACK, as a user who chose JACK in its audio settings runs it: a JACK
# server of the test's own (the dummy driver) lists the app as the client "Vesmire" with two
# inputs and two outputs, and a file played into it through JACK, its input unmuted and its
# values set, comes out bit for bit as vesmire-render makes it at those values.
# Usage: standalone-jack-test.sh STANDALONE RENDER_TOOL WORK_DIR
set -euo pipefail

app=$1
render=$2
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The app's window needs a display; one of its own keeps it from other tests' windows.
source "$here/../support/own-display.sh"
python=/usr/bin/python3
session() { "$python" "$here/../jalv/jack_session.py" "$@"; }
audio() { "$python" "$here/../support/host_audio.py" "$@"; }
rate=48000
period=256
started=$SECONDS

say() { echo "standalone-jack-test: $*"; }
die() { say "FAIL: $*" >&2; exit 1; }

for tool in jackd jack_wait jack_lsp; do
    command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps.sh jalv)"
done

rm -rf "$work"
mkdir -p "$work/home/.config"
export HOME=$work/home
# A server of our own, by a name no other test or user shares; no desktop audio reservation,
# which needs a session bus.
export JACK_DEFAULT_SERVER=vesmire-standalone-$$ JACK_NO_AUDIO_RESERVATION=1

# The app quits as a user closes it (killed, it leaves the server waiting on it); then the server.
app_pid=
server_pid=
cleanup() {
    if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
        local window
        window=$(wmctrl -lp 2>/dev/null | awk -v pid="$app_pid" '$3 == pid { print $1; exit }' || true)
        [[ -n $window ]] && wmctrl -i -c "$window"
        for _ in $(seq 200); do
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    if [[ -n $server_pid ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# Synchronous mode: the server waits for every client each cycle, so a slow moment on a busy
# machine delays a cycle instead of dropping one.
jackd -R -S -t 5000 -n "$JACK_DEFAULT_SERVER" -d dummy -r $rate -p $period >"$work/jackd.log" 2>&1 &
server_pid=$!
jack_wait -w -t 20 >/dev/null || { cat "$work/jackd.log" >&2; die "the JACK server did not start"; }

# Settings as the app keeps them once a user chose JACK and unmuted the input. With Depth at 0
# the delay holds still, so the output does not depend on how long the app ran before the file.
settings=(depth=0 blend=75 lowCut=300 volume=-2.5 crossoverLevel=55 antialiasFrequency=7000)
"$python" "$here/standalone_settings.py" write "$work/home/.config/Vesmire.settings" --jack $rate $period "${settings[@]}"

say "the app on JACK (dummy driver, $rate Hz, blocks of $period)"
"$app" >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 300); do
    [[ $(jack_lsp 2>/dev/null | grep -c '^Vesmire:') == 4 ]] && break
    sleep 0.1
done
ports=$(jack_lsp 2>/dev/null | grep '^Vesmire:' | tr '\n' ' ')
[[ $ports == "Vesmire:in_1 Vesmire:in_2 Vesmire:out_1 Vesmire:out_2 " ]] ||
    { cat "$work/app.log" >&2; die "JACK lists the app's ports as '$ports'"; }
say "JACK lists the client Vesmire with $ports"

audio signal "$work/input.wav"
session play "$work/input.wav" Vesmire "$work/sent.wav" "$work/received.wav" | sed "s/^/standalone-jack-test: /" ||
    die "the file did not go through the app"
set_args=()
for s in "${settings[@]}"; do set_args+=(--set "$s"); done
"$render" --quiet "${set_args[@]}" "$work/sent.wav" "$work/rendered.wav"
"$render" --quiet "$work/sent.wav" "$work/rendered-defaults.wav"
audio compare "$work/received.wav" "$work/rendered.wav" "$work/rendered-defaults.wav" | sed "s/^/standalone-jack-test: /" ||
    die "what came out of the app is not what vesmire-render makes at ${settings[*]}"

say "all checks passed ($((SECONDS - started)) s)"
