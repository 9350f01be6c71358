#!/usr/bin/env bash
# Vesmire's LV2 bundle in Audacity 3.2 (Debian's audacity, built without VST3), run
# headless as a user runs it, its settings in folders of the test's own: Audacity
# registers Vesmire by Corvane as a valid, enabled effect and shows it in its Effect menu;
# a stereo float file imported, Vesmire applied to it and the result exported as 32-bit
# float is bit for bit what vesmire-render makes of the file, at the defaults and with
# factory presets chosen through Use_Preset ("Default" last, after another preset).
# Usage: audacity-test.sh LV2_BUNDLE RENDER_TOOL WORK_DIR
set -euo pipefail

lv2_bundle=$1
render=$2
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# A virtual display of its own, with a window manager: the other tests' windows then
# neither hide this one's nor are hidden by them.
source "$here/../support/own-display.sh"
python=/usr/bin/python3
session() { "$python" "$here/audacity_session.py" "$@"; }
audio() { "$python" "$here/../support/host_audio.py" "$@"; }
uri=https://corvane.example/plugins/vesmire
presets=("Wide Classic" "Default")
started=$SECONDS

say() { echo "audacity-test: $*"; }
die() { say "FAIL: $*" >&2; exit 1; }

command -v audacity >/dev/null || die "Audacity is not installed (scripts/install-deps.sh audacity)"
module=$(dpkg -L audacity | grep '/mod-script-pipe\.so$' | head -n 1) || true
[[ -f $module ]] || die "Audacity's scripting module mod-script-pipe is not installed"

# The scripting pipe's names hold only the user's id: one such test at a time.
exec 9>"/tmp/vesmire-audacity-test.$(id -u).lock"
flock -w 900 9 || die "another Audacity test kept the scripting pipe for 15 minutes"

rm -rf "$work"
mkdir -p "$work"/{home,config/audacity,data,cache,state,plugins,none,out}
ln -s "$lv2_bundle" "$work/plugins/Vesmire.lv2"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_STATE_HOME=$work/state LV2_PATH=$work/plugins LADSPA_PATH=$work/none VAMP_PATH=$work/none

# write_config LOAD_PIPE: Audacity's settings as a user who enabled mod-script-pipe (1) or
# not (0) would have them, with no welcome screen, float WAV export and a temporary folder
# of the test's own (an unsaved project left there would bring up crash recovery).
write_config() {
    cat >"$work/config/audacity/audacity.cfg" <<CFG
PrefsVersion=1.1.1r1
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Directories]
TempDir=$work/temp
[Module]
mod-script-pipe=$1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
CFG
}

# Audacity hangs or crashes now and then, as Ardour does: each run has a time limit and
# is tried again, up to five times in all, each retry logged; a check that fails is not.
time_limit=${VESMIRE_AUDACITY_TIME_LIMIT:-60}
attempts=5
log=$work/audacity.log
audacity_pid=

# Audacity also looks for LV2 bundles in a folder "lv2" under the folder it runs in, and
# crashes on files there that are no bundles; the work folder has none.
start_audacity() {
    rm -rf "$work/temp" /tmp/audacity_script_pipe.*."$(id -u)"
    mkdir -p "$work/temp"
    (cd "$work" && exec audacity) >"$log" 2>&1 &
    audacity_pid=$!
}

# Audacity leaves its pipe behind when it does not quit by itself.
stop_audacity() {
    [[ -n $audacity_pid ]] || return 0
    kill "$audacity_pid" 2>/dev/null || true
    for _ in $(seq 100); do
        kill -0 "$audacity_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -9 "$audacity_pid" 2>/dev/null || true
    wait "$audacity_pid" 2>/dev/null || true
    audacity_pid=
    rm -f /tmp/audacity_script_pipe.*."$(id -u)"
}
trap stop_audacity EXIT

window_shown() { wmctrl -l 2>/dev/null | grep -q " $1\$"; }

# retry WHAT RESULT: says why an attempt is tried again: RESULT is 124 (hung), 3 (the
# plug-in called incompatible) or 2 (Audacity went away).
retry() {
    case $2 in
        124) say "$1: attempt $attempt of $attempts hung for ${time_limit} s; trying again" ;;
        3) say "$1: attempt $attempt of $attempts: Audacity calls Vesmire incompatible ($(cat "$work/session.log")); trying again" ;;
        *) say "$1: attempt $attempt of $attempts lost Audacity ($(tail -n 1 "$work/session.log")); trying again" ;;
    esac
}

# Audacity tries each new plug-in in a process of its own, which loads the same modules:
# with the scripting module in it, it would take over the pipe. So Audacity first starts
# without it and registers Vesmire, as it does when a user installs a plug-in. A plug-in
# it calls incompatible is tried again with a fresh registry, in case the process that
# tried it crashed on its own (it does crash as it exits, whatever it tried).
audio signal "$work/input.wav"
say "Audacity registers the plug-ins it finds"
write_config 0
for ((attempt = 1; ; attempt++)); do
    ((attempt <= attempts)) || die "registration: every one of $attempts attempts failed; the last: $(cat "$work/session.log")"
    rm -f "$work/config/audacity/pluginregistry.cfg"
    start_audacity
    result=124
    for _ in $(seq $((time_limit * 5))); do
        if session registered "$work/config/audacity" "$uri" Vesmire Corvane >"$work/session.log"; then
            result=0
            break
        fi
        if window_shown "New Plugins"; then
            session registered "$work/config/audacity" "$uri" Vesmire Corvane >"$work/session.log" || true
            result=3
            break
        fi
        kill -0 "$audacity_pid" 2>/dev/null || { echo "Audacity exited" >"$work/session.log" && result=2 && break; }
        sleep 0.2
    done
    stop_audacity
    ((result == 0)) && break
    retry registration "$result"
done
sed "s/^audacity: /audacity-test: /" "$work/session.log"

say "Audacity applies Vesmire through its scripting pipe"
write_config 1
for ((attempt = 1; ; attempt++)); do
    ((attempt <= attempts)) || die "applying Vesmire: every one of $attempts attempts hung or lost Audacity"
    rm -f "$work"/out/*
    start_audacity
    # Commands sent before the project window is up go unanswered.
    for _ in $(seq $((time_limit * 5))); do
        window_shown Audacity && break
        sleep 0.2
    done
    result=0
    timeout --kill-after=10 "$time_limit" "$python" "$here/audacity_session.py" apply Vesmire Corvane "$work/input.wav" "$work/out" "${presets[@]}" \
        >"$work/session.log" 2>&1 || result=$?
    stop_audacity
    ((result == 0)) && break
    ((result == 1)) && { cat "$work/session.log" >&2; die "Audacity did not apply Vesmire"; }
    retry "applying Vesmire" "$result"
done
sed "s/^audacity: /audacity-test: /" "$work/session.log"

"$render" --quiet "$work/input.wav" "$work/render-defaults.wav"
audio compare "$work/out/defaults.wav" "$work/render-defaults.wav" | sed "s/^/audacity-test: defaults: /" ||
    die "Audacity's export at the defaults differs from vesmire-render's"
for preset in "${presets[@]}"; do
    if [[ $preset == Default ]]; then
        # Vesmire's own program: every value at its default.
        audio compare "$work/out/$preset.wav" "$work/render-defaults.wav" | sed "s/^/audacity-test: $preset: /" ||
            die "Audacity's export with the preset $preset differs from vesmire-render's at the defaults"
    else
        "$render" --quiet --preset "$preset" "$work/input.wav" "$work/render-$preset.wav"
        audio compare "$work/out/$preset.wav" "$work/render-$preset.wav" "$work/render-defaults.wav" |
            sed "s/^/audacity-test: $preset: /" || die "Audacity's export with the preset $preset differs from vesmire-render's"
    fi
done

say "all checks passed ($((SECONDS - started)) s)"
