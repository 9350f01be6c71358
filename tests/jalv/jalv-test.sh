#!/usr/bin/env bash
# Vesmire's LV2 bundle in jalv under JACK, as a user runs it: a JACK server of the test's
# own (the dummy driver) runs jalv, which runs Vesmire on JACK's process thread; a player
# and a recorder connected through JACK send a file through it after its controls were
# changed through jalv's console, and what comes out is bit for bit what vesmire-render
# makes of the same input at those values. In time with JACK's transport, at a note value,
# it follows the transport's tempo as vesmire-render does given that tempo, and a new tempo
# shows from the frame it came. Then jalv.gtk3 shows Vesmire's window, embedded through
# suil, and it looks as vesmire-snapshot draws it.
# Usage: jalv-test.sh LV2_BUNDLE RENDER_TOOL SNAPSHOT_TOOL WORK_DIR
set -euo pipefail

lv2_bundle=$1
render=$2
snapshot=$3
work=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# A virtual display of its own, with a window manager: the other tests' windows then
# neither hide this one's nor are hidden by them.
source "$here/../support/own-display.sh"
python=/usr/bin/python3
session() { "$python" "$here/jack_session.py" "$@"; }
uri=https://corvane.example/plugins/vesmire
rate=48000
period=256
started=$SECONDS

say() { echo "jalv-test: $*"; }
die() { say "FAIL: $*" >&2; exit 1; }

for tool in jackd jalv jalv.gtk3 jack_wait; do
    command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps.sh jalv)"
done

rm -rf "$work"
mkdir -p "$work/home" "$work/lv2"
ln -s "$lv2_bundle" "$work/lv2/Vesmire.lv2"
export HOME=$work/home LV2_PATH=$work/lv2
# A server of our own, by a name no other test or user shares; no desktop audio
# reservation, which needs a session bus.
export JACK_DEFAULT_SERVER=vesmire-jalv-$$ JACK_NO_AUDIO_RESERVATION=1

# The server and the clients started here; stopped clients first, so the server can
# see them go and tidy up after itself.
pids=()
cleanup() {
    exec 3>&- 2>/dev/null || true
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT

# Synchronous mode: the server waits for every client each cycle, so a slow moment on a
# busy machine delays a cycle instead of dropping one.
jackd -R -S -t 5000 -n "$JACK_DEFAULT_SERVER" -d dummy -r $rate -p $period >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 20 >/dev/null || { cat "$work/jackd.log" >&2; die "the JACK server did not start"; }
realtime=yes
grep -qi "cannot use real-time\|cannot set real-time" "$work/jackd.log" && realtime=no

# wait_for_ports CLIENT: until CLIENT's four audio ports are there.
wait_for_ports() {
    for _ in $(seq 200); do
        [[ $(jack_lsp 2>/dev/null | grep -c "^$1:audio_") == 4 ]] && return 0
        sleep 0.1
    done
    return 1
}

audio() { "$python" "$here/../support/host_audio.py" "$@"; }
audio signal "$work/input.wav"

say "jalv runs Vesmire under JACK (dummy driver, $rate Hz, blocks of $period)"
mkfifo "$work/console"
stdbuf -oL jalv -n vesmire -x "$uri" <"$work/console" >"$work/jalv.log" 2>&1 &
pids+=($!)
jalv_pid=$!
exec 3>"$work/console"
wait_for_ports vesmire || { cat "$work/jalv.log" >&2; die "jalv did not make Vesmire's ports"; }
grep -q "^Block length: $period frames" "$work/jalv.log" || die "jalv does not run blocks of $period: $(grep -i block "$work/jalv.log")"

# Controls through jalv's console; with Depth at 0 the delay holds still, so the output
# does not depend on how long the plug-in ran before the file reached it.
settings=(depth=0 blend=75 lowCut=300 volume=-2.5 crossoverLevel=55 antialiasFrequency=7000)
set_args=()
for s in "${settings[@]}"; do
    echo "${s%%=*} = ${s#*=}" >&3
    set_args+=(--set "$s")
done
echo "controls" >&3
for _ in $(seq 100); do
    grep -q "^antialiasFrequency = 7000" "$work/jalv.log" && break
    sleep 0.05
done
for s in "${settings[@]}"; do
    grep -Eq "^${s%%=*} = ${s#*=}(\.0+)?$|^${s%%=*} = $(printf '%.6f' "${s#*=}")$" "$work/jalv.log" ||
        die "jalv's console does not show ${s%%=*} at ${s#*=}"
done

session play "$work/input.wav" vesmire "$work/sent.wav" "$work/received.wav" | sed "s/^/jalv-test: /" ||
    die "the file did not go through jalv"
if [[ $realtime == yes ]]; then
    [[ $(session thread-policy "$jalv_pid") == realtime ]] || die "no thread of jalv runs under real-time scheduling"
    say "jalv's JACK process thread runs under real-time scheduling"
else
    say "note: this machine gives JACK no real-time scheduling; jalv's process thread runs at normal priority"
fi

"$render" --quiet "${set_args[@]}" "$work/sent.wav" "$work/rendered.wav"
"$render" --quiet "$work/sent.wav" "$work/rendered-defaults.wav"
audio compare "$work/received.wav" "$work/rendered.wav" "$work/rendered-defaults.wav" | sed "s/^/jalv-test: /" ||
    die "what came out of jalv is not what vesmire-render makes at ${settings[*]}"

exec 3>&-
wait "$jalv_pid" 2>/dev/null || true

# In time with JACK's transport: a timebase master of the test's own rolls it at 120 BPM
# before jalv starts, and moves it to 150 BPM while the file plays. jalv sends the position
# only when it changes; Vesmire at "Quarter" keeps the tempo in between. Started within a
# second or so of the transport rolling, jalv 1.6 sent no position until the transport next
# changed, so the plug-in may have no tempo before the change: its Rate knob is at the 2 Hz
# that 120 BPM gives at "Quarter", and the sweep runs alike either way.
say "jalv runs Vesmire at \"Quarter\" in time with JACK's transport, 120 BPM, then 150 BPM"
tempo_settings=(tempoScale=4 depth=2500 blend=60)
tempo_args=()
controls=(-c modRate=2)
for s in "${tempo_settings[@]}"; do
    tempo_args+=(--set "$s")
    controls+=(-c "$s")
done
session play-in-time "$work/input.wav" vesmire-tempo "$work/tempo-sent.wav" "$work/tempo-received.wav" 120 1.5 150 \
    "$work/tempo-rolling" "$work/tempo.txt" >"$work/tempo-session.log" 2>&1 &
session_pid=$!
pids+=($session_pid)
for _ in $(seq 300); do
    [[ -e $work/tempo-rolling ]] && break
    kill -0 "$session_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -e $work/tempo-rolling ]] || { cat "$work/tempo-session.log" >&2; die "the transport did not start rolling"; }
mkfifo "$work/tempo-console"
stdbuf -oL jalv -n vesmire-tempo "${controls[@]}" "$uri" <"$work/tempo-console" >"$work/jalv-tempo.log" 2>&1 &
pids+=($!)
tempo_jalv_pid=$!
exec 4>"$work/tempo-console"
wait "$session_pid" || { cat "$work/tempo-session.log" "$work/jalv-tempo.log" >&2; die "the file did not go through jalv in time with the transport"; }
sed "s/^/jalv-test: /" "$work/tempo-session.log"
exec 4>&-
wait "$tempo_jalv_pid" 2>/dev/null || true
# At "Quarter" the oscillator comes round once a beat.
session match-in-time "$work/tempo-received.wav" "$work/tempo-sent.wav" "$work/tempo.txt" $period $((rate * 60 / 120)) \
    blend=61 "$render" "${tempo_args[@]}" --bpm 120 | sed "s/^/jalv-test: /"
[[ ${PIPESTATUS[0]} == 0 ]] || die "what came out of jalv in time with the transport is not what vesmire-render makes at 120 BPM"

say "jalv.gtk3 shows Vesmire's window"
"$snapshot" "$work/expected.png" --set depth=1500 --set blend=70 >/dev/null
stdbuf -oL jalv.gtk3 -n vesmire-window -x -c depth=1500 -c blend=70 "$uri" >"$work/jalv-gtk3.log" 2>&1 &
pids+=($!)
for _ in $(seq 60); do
    sleep 0.5
    import -window root "$work/screen.png" 2>/dev/null || continue
    "$python" "$here/../editor/compare_window.py" "$work/screen.png" "$work/expected.png" >/dev/null && break
done
"$python" "$here/../editor/compare_window.py" "$work/screen.png" "$work/expected.png" | sed "s/^/jalv-test: /" ||
    { cat "$work/jalv-gtk3.log" >&2; die "jalv.gtk3's window does not show Vesmire's editor as vesmire-snapshot draws it"; }
grep -q "^UI:  *$uri:UI" "$work/jalv-gtk3.log" || die "jalv.gtk3 did not load Vesmire's own window: $(grep '^UI:' "$work/jalv-gtk3.log")"

# Embedded: inside jalv's top-level window sits a window of the editor's size that another
# X client (the plug-in's own connection) made; X resource ids carry their client above bit 21.
top=$(xwininfo -root -tree | awk '/"Vesmire": \("jalv.gtk3"/ && !top { top = $1 } END { print top }')
[[ -n $top ]] || die "jalv.gtk3 shows no window named Vesmire"
embedded=
while read -r id _; do
    ((id >> 21 != top >> 21)) && embedded=$id && break
done < <(xwininfo -tree -id "$top" | grep " 450x375+0+0 ")
[[ -n $embedded ]] || die "jalv.gtk3's window holds no window of the plug-in's own"
say "jalv.gtk3's window $top holds the plug-in's window $embedded, embedded through suil"

say "all checks passed ($((SECONDS - started)) s)"
