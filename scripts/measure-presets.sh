#!/usr/bin/env bash
# Measures each factory preset through the built plug-in (pitch sweep, level, width, low
# end) and prints the table the README's "Presets" section gives.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh build test
scripts/build.sh release vesmire-render vesmire_factory_presets >/dev/null
echo "measure-presets: rendering test signals through each preset"
/usr/bin/python3 scripts/measure_presets.py build/release/tools/vesmire-render \
    "$(ls -d build/release/Vesmire_artefacts/Release/VST3/Vesmire.vst3)" resources/factory-presets.json build/measure-presets
