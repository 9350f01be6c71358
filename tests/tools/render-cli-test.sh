#!/usr/bin/env bash
# vesmire-render through the built bundle: renders, is repeatable, and fails cleanly.
# Usage: render-cli-test.sh RENDER_TOOL WORK_DIR
set -euo pipefail

render=$1
work=$2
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
[[ $(grep -c "^  " <<<"$info") == 13 ]] || fail "--info should list a header and 12 parameters"

# --values gives what a host sees, after a preset and then the settings on top of it.
values=$("$render" --values --preset "Wide Classic" --set depth=800)
grep -qx $'depth\t0.266666681\t800' <<<"$values" || fail "--values does not show depth=800 as 0.266666681"
grep -qx $'blend\t0.600000024\t60.0' <<<"$values" || fail "--values does not show the preset's blend"
"$render" --quiet stereo.wav preset.wav --preset "Wide Classic" || fail "render with a preset failed"
cmp -s preset.wav sine.wav && fail "the preset changed nothing"

# Each error: one line naming the problem, a non-zero exit, and no output file.
expect_error() {
    local code=$1 pattern=$2
    shift 2
    local err status=0
    err=$("$render" "$@" 2>&1 >/dev/null) || status=$?
    ((status == code)) || fail "'$*' exited $status, expected $code"
    [[ $(wc -l <<<"$err") == 1 && $err == *"$pattern"* ]] || fail "'$*' said '$err', expected '$pattern'"
    [[ ! -e out.wav ]] || { fail "'$*' left out.wav behind"; rm -f out.wav; }
    if compgen -G ".out.wav*" >/dev/null || compgen -G "out.wav.*" >/dev/null; then
        fail "'$*' left a temporary file"
    fi
}

expect_error 1 "cannot read missing.wav: no such file" missing.wav out.wav
expect_error 1 "not a readable WAV, AIFF or FLAC file" garbage.wav out.wav
expect_error 2 "unknown parameter ID 'rate'" stereo.wav out.wav --set rate=2
expect_error 2 "depth=5000 is outside its range 0 to 3000" stereo.wav out.wav --set depth=5000
expect_error 2 "modRate=0.05 is outside its range 0.1 to 10" stereo.wav out.wav --set modRate=0.05
expect_error 2 "sine=2 is outside its range 0 to 1" stereo.wav out.wav --set sine=2
expect_error 1 "unsupported channel count 3" three.wav out.wav
expect_error 1 "cannot load plug-in" stereo.wav out.wav --plugin "$work/nothing.vst3"
expect_error 1 "cannot load plug-in" stereo.wav out.wav --plugin "$work"
expect_error 2 "--bits must be 16, 24 or 32" stereo.wav out.wav --bits 8
expect_error 2 "no preset named 'Nope'" stereo.wav out.wav --preset Nope
expect_error 2 "no preset file missing.vstpreset" stereo.wav out.wav --preset missing.vstpreset
cp garbage.wav garbage.vstpreset
expect_error 1 "not a preset of this plug-in" stereo.wav out.wav --preset garbage.vstpreset

# An existing output is replaced only by a finished file.
cp a.wav out.wav
"$render" --quiet stereo.wav out.wav --set blend=0 || fail "overwriting render failed"
cmp -s a.wav out.wav && fail "output was not replaced"
rm -f out.wav

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
echo "render-cli-test: all checks passed"
