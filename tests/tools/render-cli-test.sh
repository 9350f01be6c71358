#!/usr/bin/env bash
# vesmire-render through the built bundle: renders, is repeatable, writes the format its
# output's name asks for (FLAC up to its highest rate), takes the tempo menu's and the switches'
# names and presets' names in any case, fails cleanly
# (one line, an exit code, nothing written, the input never overwritten), leaves nothing
# behind when interrupted, and installed, finds the installed plug-in and presets.
# Usage: render-cli-test.sh RENDER_TOOL WORK_DIR VST3_BUNDLE PRESET_FOLDER
set -euo pipefail

render=$1
work=$2
bundle=$3
preset_folder=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cd "$work"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

/usr/bin/python3 "$here/make_test_audio.py" "$work"

# Renders, the output differs from the input, and two runs give identical bytes.
"$render" --quiet stereo.wav a.wav --set depth=800 --set tempoScale=4 --bpm 120 || fail "stereo render failed"
"$render" --quiet stereo.wav b.wav --set depth=800 --set tempoScale=4 --bpm 120 || fail "second render failed"
cmp -s a.wav b.wav || fail "two renders of the same input differ"
/usr/bin/python3 "$here/make_test_audio.py" --compare stereo.wav a.wav || fail "output is not a processed copy of the input"

# A tempo change at a sample: the render is the same up to that sample and another from it on;
# a tempo from sample 0 is the tempo; before the first one there is none, as without --bpm.
tempo=(--set depth=2000 --set tempoScale=4)
"$render" --quiet stereo.wav at-90.wav "${tempo[@]}" --bpm 90 || fail "render at 90 BPM failed"
"$render" --quiet stereo.wav at-90-from-0.wav "${tempo[@]}" --bpm 90@0 || fail "render at 90 BPM from 0 failed"
"$render" --quiet stereo.wav changed.wav "${tempo[@]}" --bpm 150@30001 --bpm 90 || fail "render with a tempo change failed"
"$render" --quiet stereo.wav no-tempo.wav "${tempo[@]}" || fail "render without a tempo failed"
"$render" --quiet stereo.wav late.wav "${tempo[@]}" --bpm 90@30001 || fail "render with a late tempo failed"
cmp -s at-90.wav at-90-from-0.wav || fail "--bpm 90@0 is not --bpm 90"
[[ $(/usr/bin/python3 "$here/make_test_audio.py" --first-difference at-90.wav changed.wav) == 30001 ]] || fail "the tempo change did not show at sample 30001"
[[ $(/usr/bin/python3 "$here/make_test_audio.py" --first-difference no-tempo.wav late.wav) == 30001 ]] || fail "a tempo from sample 30001 on showed before it"

"$render" --quiet mono.aiff mono-out.wav --bits 24 || fail "mono AIFF render failed"
/usr/bin/python3 "$here/make_test_audio.py" --describe mono-out.wav | grep -qx "1 channel 24-bit 22050 Hz 22050 frames" || fail "mono output has the wrong format"
"$render" --quiet stereo.flac flac-out.wav --bits 16 || fail "FLAC render failed"
"$render" --quiet stereo.wav sine.wav || fail "default render failed"
"$render" --quiet stereo.wav triangle.wav --set sine=0 --set triangle=1 || fail "switch settings failed"
cmp -s sine.wav triangle.wav && fail "switching to triangle changed nothing"

summary=$("$render" stereo.wav summary.wav)
[[ $summary == "wrote summary.wav (1.00 s, 48000 Hz, 2 ch, 32-bit): peak "*" dBFS, RMS "*" dBFS" ]] || fail "unexpected summary: $summary"

info=$("$render" --info)
for expected in "name:    Vesmire" "vendor:  Corvane" "version: 1.0.0" "input:   Input, Stereo" "output:  Output, Stereo" \
    "modRate" "antialiasFrequency" "Crossover Level"; do
    grep -qF -- "$expected" <<<"$info" || fail "--info lacks '$expected'"
done
# The eleven parameters, without the Bypass a VST3 host adds; --values the same.
[[ $(grep -c "^  " <<<"$info") == 12 ]] || fail "--info should list a header and 11 parameters"
grep -q "Bypass" <<<"$info" && fail "--info lists the Bypass"
[[ $("$render" --values | wc -l) == 11 ]] || fail "--values should list 11 parameters"

# --values gives what a host sees, after a preset and then the settings on top of it.
values=$("$render" --values --preset "Wide Classic" --set depth=800)
grep -qx $'depth\t0.266666681\t800' <<<"$values" || fail "--values does not show depth=800 as 0.266666681"
grep -qx $'blend\t0.600000024\t60.0' <<<"$values" || fail "--values does not show the preset's blend"
"$render" --quiet stereo.wav preset.wav --preset "Wide Classic" || fail "render with a preset failed"
cmp -s preset.wav sine.wav && fail "the preset changed nothing"

# Each error: one line naming the problem, a non-zero exit, and nothing written: the folder
# holds afterwards exactly what it held before, with no output and no temporary file.
expect_error() {
    local code=$1 pattern=$2
    shift 2
    local err status=0 before
    before=$(ls -A)
    err=$("$render" "$@" 2>&1 >/dev/null) || status=$?
    ((status == code)) || fail "'$*' exited $status, expected $code"
    [[ $(wc -l <<<"$err") == 1 && $err == *"$pattern"* ]] || fail "'$*' said '$err', expected '$pattern'"
    if [[ $(ls -A) != "$before" ]]; then
        fail "'$*' left files behind: $(comm -13 <(echo "$before") <(ls -A) | tr '\n' ' ')"
        comm -13 <(echo "$before") <(ls -A) | while IFS= read -r f; do rm -f -- "$f"; done
    fi
}

expect_error 1 "cannot read missing.wav: no such file" missing.wav out.wav
expect_error 1 "not a readable WAV, AIFF or FLAC file" garbage.wav out.wav
# (What --set refuses, set_option_test.py checks through both tools.)
expect_error 1 "unsupported channel count 3" three.wav out.wav
expect_error 1 "cannot load plug-in" stereo.wav out.wav --plugin "$work/nothing.vst3"
expect_error 1 "cannot load plug-in" stereo.wav out.wav --plugin "$work"
expect_error 2 "--bits must be 16, 24 or 32" stereo.wav out.wav --bits 8
expect_error 2 "no preset named 'Nope'" stereo.wav out.wav --preset Nope
"$render" --quiet stereo.wav preset-any-case.wav --preset "wIDE cLASSIC" || fail "a preset's name in another case was not found"
cmp -s preset-any-case.wav preset.wav || fail "a preset's name in another case gave another render"
expect_error 2 "no preset file missing.vstpreset" stereo.wav out.wav --preset missing.vstpreset
cp garbage.wav garbage.vstpreset
expect_error 1 "not a preset of this plug-in" stereo.wav out.wav --preset garbage.vstpreset

# The input named as the output, however it is spelt or linked, is refused before anything is
# written: the render would replace it.
cp stereo.wav same.wav
ln same.wav same-hard-link.wav
ln -s same.wav same-symlink.wav
before=$(sha256sum <same.wav)
for output in same.wav ./same.wav "$work/same.wav" same-hard-link.wav same-symlink.wav; do
    expect_error 2 "cannot write $output: it is the input file itself; give the output another name" same.wav "$output"
done
[[ $(sha256sum <same.wav) == "$before" ]] || fail "the input was changed"

# The output's name says its format. AIFF and FLAC hold whole-number samples: by default the
# same 24-bit samples a 24-bit WAV holds.
"$render" --quiet stereo.wav pcm24.wav --bits 24 || fail "24-bit WAV render failed"
for output in out.aiff out.AIF out.flac; do
    "$render" --quiet stereo.wav "$output" || { fail "render to $output failed"; continue; }
    /usr/bin/python3 "$here/make_test_audio.py" --same-pcm24 pcm24.wav "$output" || fail "$output does not hold what pcm24.wav holds"
    rm -f "$output"
done
"$render" --quiet stereo.wav out16.flac --bits 16 && flac --silent --test out16.flac || fail "16-bit FLAC render failed"
rm -f out16.flac
expect_error 2 "cannot write out.mp3: vesmire-render writes .wav, .aiff or .flac files, not .mp3" stereo.wav out.mp3
expect_error 2 "cannot write out: name the output .wav, .aiff or .flac to say which format it gets" stereo.wav out
expect_error 2 "--bits 32 writes 32-bit float, which only a .wav output holds; FLAC takes --bits 16 or 24" stereo.wav out.flac --bits 32
expect_error 2 "--bits 32 writes 32-bit float, which only a .wav output holds; AIFF takes --bits 16 or 24" stereo.wav out.aiff --bits 32

# The plug-in plays from 1 kHz to 1 MHz and stays silent outside; a render there is refused.
for rate in 999 1000001; do
    expect_error 1 "cannot render rate-$rate.wav: its sample rate, $rate Hz, is outside the 1 kHz to 1 MHz the plug-in plays at (it stays silent there)" \
        "rate-$rate.wav" out.wav
done
for rate in 1000 1000000; do
    "$render" --quiet "rate-$rate.wav" "out-$rate.wav" || fail "render at $rate Hz failed"
    /usr/bin/python3 "$here/make_test_audio.py" --silent "out-$rate.wav" && fail "the render at $rate Hz is silent"
done

# FLAC holds rates up to 655350 Hz, as the README says; above, WAV takes what FLAC cannot.
"$render" --quiet rate-655350.wav out-655350.flac && flac --silent --test out-655350.flac || fail "FLAC render at 655350 Hz failed"
expect_error 1 "cannot write out.flac: FLAC cannot hold 24-bit audio at 655351 Hz" rate-655351.wav out.flac
"$render" --quiet rate-655351.wav out-655351.wav || fail "WAV render at 655351 Hz failed"

# The tempo menu's entries and the switches by name, as the window shows them.
values=$("$render" --values --set tempoScale=Quarter)
grep -q $'^tempoScale\t[0-9.]*\t4\tQuarter$' <<<"$values" || fail "--values does not show tempoScale=Quarter as 4 and Quarter: $(grep tempoScale <<<"$values")"
grep -q $'^tempoScale\t0\t1\tRate Knob$' <<<"$("$render" --values)" || fail "--values does not name the default Rate Knob"
grep -q $'^tempoScale\t[0-9.]*\t9\tDotted Eighth$' <<<"$("$render" --values --set "tempoScale=dotted eighth")" || fail "the menu's names are not read in any case"
"$render" --quiet stereo.wav named.wav --bpm 120 --set tempoScale=Quarter --set sine=off --set triangle=on || fail "render with names failed"
"$render" --quiet stereo.wav numbered.wav --bpm 120 --set tempoScale=4 --set sine=0 --set triangle=1 || fail "render with numbers failed"
cmp -s named.wav numbered.wav || fail "names and numbers render differently"
# As --help says: with Triangle on and Sine left on, Sine sounds.
"$render" --quiet stereo.wav triangle-alone.wav --set triangle=on || fail "render with triangle=on failed"
cmp -s triangle-alone.wav sine.wav || fail "triangle=on with Sine on does not sound as Sine"

# Interrupted, it stops, removes the file it was writing and ends as the signal asks. In
# blocks of one sample the render takes long enough to be caught with its file half-written.
/usr/bin/python3 "$here/make_test_audio.py" --long long.wav 60
for signal in INT TERM; do
    before=$(ls -A)
    "$render" --quiet --block 1 long.wav long-out.wav 2>interrupted.txt &
    pid=$!
    temporary=
    for _ in $(seq 600); do
        temporary=$(comm -13 <(echo "$before") <(ls -A) | grep '^\.long-out' || true)
        [[ -n $temporary ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if [[ -z $temporary ]] || ! kill -0 "$pid" 2>/dev/null; then
        fail "SIG$signal: the render made no temporary file to catch it with, or had ended"
        wait "$pid" || true
        continue
    fi
    kill -s "$signal" "$pid"
    status=0
    wait "$pid" || status=$?
    expected=$((128 + $(kill -l "$signal")))
    ((status == expected)) || fail "SIG$signal: exited $status, expected $expected"
    [[ $(cat interrupted.txt) == "vesmire-render: interrupted; nothing was written" ]] || fail "SIG$signal: said '$(cat interrupted.txt)'"
    rm -f interrupted.txt
    [[ $(ls -A) == "$before" ]] || fail "SIG$signal: left $(comm -13 <(echo "$before") <(ls -A) | tr '\n' ' ')behind"
done
rm -f long.wav

# Installed, away from the build tree, it loads the plug-in installed for the user (where VST3
# hosts look) and finds presets by name in the user's preset folder.
mkdir -p installed/bin installed/home/.vst3/presets/Corvane/Vesmire empty-home
cp "$render" installed/bin/vesmire-render
ln -s "$bundle" installed/home/.vst3/Vesmire.vst3
cp "$preset_folder/Wide Classic.vstpreset" installed/home/.vst3/presets/Corvane/Vesmire/
HOME=$work/installed/home installed/bin/vesmire-render --quiet stereo.wav installed.wav --preset "Wide Classic" || fail "the installed tool did not render"
cmp -s installed.wav preset.wav || fail "the installed tool's render with Wide Classic differs from the build's"
if [[ -e /usr/lib/vst3/Vesmire.vst3 || -e /usr/local/lib/vst3/Vesmire.vst3 ]]; then
    echo "render-cli-test: note: Vesmire is installed system-wide here; the message for a machine without it is not checked"
else
    status=0
    err=$(HOME=$work/empty-home installed/bin/vesmire-render --info 2>&1) || status=$?
    [[ $status == 1 && $err == "vesmire-render: error: no Vesmire.vst3 installed in $work/empty-home/.vst3, /usr/lib/vst3, /usr/local/lib/vst3; name one with --plugin" ]] ||
        fail "with no plug-in installed: exit $status, '$err'"
fi

# An existing output is replaced only by a finished file.
cp a.wav out.wav
"$render" --quiet stereo.wav out.wav --set blend=0 || fail "overwriting render failed"
cmp -s a.wav out.wav && fail "output was not replaced"
rm -f out.wav

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
echo "render-cli-test: all checks passed"
