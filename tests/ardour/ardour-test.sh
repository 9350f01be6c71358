#!/usr/bin/env bash
# Vesmire in Ardour 7.3, run headless as a user's session would use it: Ardour's scan
# finds both formats; for each format a stereo track holding a test file and Vesmire at
# settings away from the defaults, the sweep at "Quarter" of the session's tempo, exports
# bit-identical to vesmire-render at that tempo; the session keeps the values through a save
# and reload and exports the same again; in a 6/8 session both formats sweep at the same
# rate, the tempo's quarter notes; the factory presets are listed for both formats and
# the LV2 ones load, and the LV2 version's "Default" loads every default after them; its
# generic controls get Tempo Scale's entries by name and the shapes as switches. Ardour's
# configuration and caches live under WORK_DIR. The LV2 bundle is hosted with a tap on its
# input (POSITION_TAP, tests/ardour/PositionTap.cpp) that logs which runs carried a
# time:Position, and where Ardour activated the plug-in.
# Usage: ardour-test.sh VST3_BUNDLE LV2_BUNDLE PRESET_FOLDER PRESET_TABLE RENDER_TOOL POSITION_TAP WORK_DIR
set -euo pipefail

vst3_bundle=$1
lv2_bundle=$2
preset_folder=$3
preset_table=$4
render=$5
tap=$6
work=$7
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3
helper=$here/ardour_session.py
vst3_id=ABCDEF019182FAEB4D616E754C797336
lv2_uri=https://corvane.example/plugins/vesmire
started=$SECONDS

say() { echo "ardour-test: $*"; }
die() { say "FAIL: $*" >&2; exit 1; }

command -v ardour7-lua >/dev/null || die "Ardour 7 is not installed (scripts/install-deps.sh ardour)"

rm -rf "$work"
mkdir -p "$work/home/.vst3/presets/Corvane/Vesmire" "$work/config/ardour7" "$work/cache" "$work/lv2" "$work/sessions"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export LV2_PATH=$work/lv2:/usr/lib/lv2
ln -s "$vst3_bundle" "$HOME/.vst3/Vesmire.vst3"
# The LV2 bundle as built, its library behind the tap.
cp -r "$lv2_bundle" "$work/lv2/Vesmire.lv2"
mv "$work/lv2/Vesmire.lv2/libVesmireLv2.so" "$work/lv2/Vesmire.lv2/libVesmireLv2Tapped.so"
cp "$tap" "$work/lv2/Vesmire.lv2/libVesmireLv2.so"
cp "$preset_folder"/*.vstpreset "$HOME/.vst3/presets/Corvane/Vesmire/"

# Ardour hides its engine without audio hardware unless asked; the export pre-roll is
# its default, stated so the comparison below does not hang on a preference.
cat >"$work/config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="export-preroll" value="2"/>
  </Config>
</Ardour>
XML

# Ardour's tools now and then hang or crash, with or without Vesmire in the session: about
# one run in ten here, one export in four on a busy machine, where the export waits for
# Ardour's butler thread while that waits on a lock. Such a run is tried again, up to
# eight times in all, each retry logged; a check that fails or a tool that reports an
# error is not.
time_limit=${VESMIRE_ARDOUR_TIME_LIMIT:-30}
attempts=8
log=$work/ardour.log

# run_ardour WHAT FRESH_PATH COMMAND...: FRESH_PATH is removed before every attempt.
run_ardour() {
    local what=$1 fresh=$2 attempt status
    shift 2
    for ((attempt = 1; attempt <= attempts; attempt++)); do
        rm -rf "$fresh"
        status=0
        timeout --kill-after=10 "$time_limit" "$@" >"$log" 2>&1 || status=$?
        if ((status == 0)); then
            return 0
        elif ((status != 124 && status < 128)); then
            grep -E "FAIL|rror" "$log" >&2 || tail -n 20 "$log" >&2
            die "$what failed (exit $status)"
        fi
        if ((status == 124 || status == 137)); then
            say "$what: attempt $attempt of $attempts hung for ${time_limit} s; trying again"
        else
            say "$what: attempt $attempt of $attempts crashed (exit $status); trying again"
        fi
    done
    tail -n 20 "$log" >&2
    die "$what: every one of $attempts attempts hung or crashed"
}

export VESMIRE_ARDOUR_SCRIPTS=$here
lua() { run_ardour "$1" "$2" ardour7-lua "$here/$1.lua" "${@:3}"; }

# export_session SESSION OUTPUT: the tap logs the LV2 plug-in's runs into OUTPUT's name with
# -positions.log, afresh for every attempt.
export_session() {
    local session=$1 output=$2
    run_ardour "export of $(basename "$session")" "$output" \
        env VESMIRE_POSITION_LOG="${output%.wav}-positions.log" sh -c 'rm -f "$VESMIRE_POSITION_LOG" && exec "$@"' - \
        ardour7-export --samplerate 48000 --bitdepth float --output "$output" "$session" session
    [[ -f $output ]] || die "Ardour's export of $(basename "$session") wrote no file"
}

say "scanning (VST3 scanner, then Ardour's plug-in list)"
run_ardour "VST3 scan" "$work/cache/ardour7/vst" \
    env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner --force --quiet "$HOME/.vst3/Vesmire.vst3"
lua scan "$work/sessions/scan" "$work/sessions/scan" "$vst3_id" "$lv2_uri"
for expected in "VST3|Vesmire|Corvane|Fx|2|2" "LV2|Vesmire|Corvane|Chorus Plugin|2|2"; do
    grep -qxF "$expected" "$log" || die "Ardour does not list '$expected'; it lists: $(grep -E '^(VST3|LV2)\|' "$log" | tr '\n' ' ')"
done
say "Ardour lists Vesmire by Corvane, 2 in / 2 out, as VST3 (Fx) and as LV2 (Chorus Plugin)"

"$python" "$helper" signal "$work"

# Parameter IDs in the host's order with their values as a host sees them, from the plug-in itself.
declare -A normalised=() default_text=()
ids=()
while IFS=$'\t' read -r id value text _; do
    [[ $id =~ ^[a-zA-Z]+$ ]] || continue
    ids+=("$id")
    default_text[$id]=$text
done < <("$render" --values)
declare -A port=()
while read -r symbol index; do port[$symbol]=$index; done < <("$python" "$helper" lv2-ports "$lv2_bundle")

# The LV2 version's menu and switches as Ardour's generic controls take them, the menu's
# entries named as the plug-in itself names them.
tempo_entries=()
for value in $(seq 1 14); do
    tempo_entries+=("$("$render" --values --set tempoScale="$value" | awk -F'\t' '$1 == "tempoScale" { print $4 }')")
done
lua generic_controls "$work/sessions/generic" "$work/sessions/generic" session "$lv2_uri" \
    "${port[tempoScale]}" "${port[sine]}" "${port[triangle]}" "${tempo_entries[@]}"
grep "^generic-controls: " "$log" | sed "s/^generic-controls: /ardour-test: LV2: /"

# One set of settings per format, each away from the defaults in several ways, both
# following the session's tempo (120 BPM) at "Quarter"; VST3's with the triangle shape.
settings_vst3=(depth=1500 blend=70 lowCut=150 tempoScale=4 crossoverLevel=45 sine=0 triangle=1)
settings_lv2=(depth=2200 blend=65 lowCut=120 crossoverLevel=60 antialiasFrequency=6000 volume=-2 tempoScale=4)

# values_for FORMAT SETTING...: the --set arguments (set_args), what build_session sets and
# checks (values) and the plug-in's ID (plugin_id). What the controls must show: VST3 hosts
# see values from 0 to 1, converted by the plug-in; LV2 hosts the values themselves, and the
# defaults at insert.
values_for() {
    local format=$1 s id text index=0
    shift
    set_args=()
    for s in "$@"; do set_args+=(--set "$s"); done
    values=()
    if [[ $format == vst3 ]]; then
        while IFS=$'\t' read -r id value _; do
            [[ $id =~ ^[a-zA-Z]+$ ]] && values+=("$index=$value") && index=$((index + 1))
        done < <("$render" --values "${set_args[@]}")
        plugin_id=$vst3_id
    else
        for id in "${ids[@]}"; do
            text=${default_text[$id]}
            [[ $text == On ]] && text=1
            [[ $text == Off ]] && text=0
            values+=("default:${port[$id]}=$text")
        done
        for s in "$@"; do values+=("${port[${s%%=*}]}=${s#*=}"); done
        plugin_id=$lv2_uri
    fi
}

for format in vst3 lv2; do
    declare -n settings=settings_$format
    session=$work/sessions/$format
    values_for "$format" "${settings[@]}"

    say "$format: session with Vesmire at ${settings[*]}"
    lua build_session "$session" "$session" session "$format" "$plugin_id" "${values[@]}"
    "$python" "$helper" add-audio "$session" session "$work/input-L.wav" "$work/input-R.wav"

    # An export must equal vesmire-render's output at these settings and the session's tempo,
    # bit for bit, after the silence Ardour ran the plug-in through first. A VST3 host gives
    # the tempo with every block. An LV2 host sends it in a time:Position when its transport
    # changes; the tap's log shows which runs carried one since the host last activated the
    # plug-in (which starts its sound afresh), and the render is given the tempo from where the
    # plug-in first had it.
    matches_render() {
        local tempo=(--bpm 120) summary
        if [[ $format == lv2 ]]; then
            summary=$("$python" "$helper" positions "${1%.wav}-positions.log") || die "$format: $summary"
            grep -v "^first-position" <<<"$summary" | sed "s/^/ardour-test: $format: Ardour's /"
            tempo=(--bpm "120@$(awk '/^first-position/ { print $2 }' <<<"$summary")")
        fi
        "$python" "$helper" match-render "$1" "$work/input.wav" 6 \
            "$render" --plugin "$vst3_bundle" "${set_args[@]}" "${tempo[@]}" | sed "s/^/ardour-test: $format: /"
        return "${PIPESTATUS[0]}"
    }
    export_session "$session" "$work/$format-1.wav"
    matches_render "$work/$format-1.wav" || die "$format: Ardour's export differs from vesmire-render"

    # The session after a reload: the values are those set, and it saves and exports alike.
    checked=()
    for v in "${values[@]}"; do [[ $v == default:* ]] || checked+=("$v"); done
    lua check_session "" "$session" session "${checked[@]}"
    export_session "$session" "$work/$format-2.wav"
    if "$python" "$helper" same "$work/$format-1.wav" "$work/$format-2.wav"; then
        say "$format: values kept through save and reload; the second export equals the first"
    else
        # Only the pre-roll may differ: Ardour ran the plug-in a few samples more or less.
        matches_render "$work/$format-2.wav" || die "$format: the export after a reload differs from vesmire-render"
        say "$format: values kept through save and reload; the second export, after another pre-roll, matches the render too"
    fi
    unset -n settings
done

# A meter of six eighths: Ardour gives VST3 its tempo in quarter notes, and LV2 the same
# number with a beat unit of 8, which Vesmire reads as quarter notes too, so both formats
# sweep at the rate of 120 quarter notes a minute.
settings_68=(depth=2500 blend=60 lowCut=100 tempoScale=4)
for format in vst3 lv2; do
    session=$work/sessions/$format-68
    values_for "$format" "${settings_68[@]}"
    say "$format: a session in 6/8 with Vesmire at ${settings_68[*]}"
    lua build_session "$session" "$session" session "$format" "$plugin_id" "${values[@]}"
    "$python" "$helper" set-meter "$session" session 6 8
    "$python" "$helper" add-audio "$session" session "$work/input-L.wav" "$work/input-R.wav"
    export_session "$session" "$work/$format-68.wav"
    matches_render "$work/$format-68.wav" || die "$format: in 6/8, Ardour's export differs from vesmire-render at 120 quarter notes a minute"
done

say "factory presets, then the LV2 version's Default"
mapfile -t preset_args < <("$python" "$helper" preset-ports "$preset_table" "$lv2_bundle")
lua presets "$work/sessions/presets" "$work/sessions/presets" session "$vst3_id" "$lv2_uri" "${preset_args[@]}"
grep "^presets: .* loads$" "$log" | sed "s/^presets: /ardour-test: /"

say "all checks passed ($((SECONDS - started)) s)"
