#!/usr/bin/env bash
# Renders the demo through the built plug-in: out/demo-input.wav -> out/demo-chorus.wav.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$root/out"

if [[ ! -f "$root/out/demo-input.wav" || "$root/scripts/make_demo_input.py" -nt "$root/out/demo-input.wav" ]]; then
    echo "render-demo: writing out/demo-input.wav (chords and plucked notes, 48 kHz stereo)"
    /usr/bin/python3 "$root/scripts/make_demo_input.py" "$root/out/demo-input.wav"
fi

echo "render-demo: rendering through dist/linux/Vesmire.vst3"
cd "$root"
build/release/tools/vesmire-render --plugin dist/linux/Vesmire.vst3 out/demo-input.wav out/demo-chorus.wav
