#!/usr/bin/env bash
# Installs the built plug-in for this user, or removes it again.
# Usage: scripts/install-plugin.sh [--uninstall]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
vst3_dir="$HOME/.vst3"

if [[ ${1:-} == --uninstall ]]; then
    echo "install-plugin: removing $vst3_dir/Vesmire.vst3"
    rm -rf "$vst3_dir/Vesmire.vst3"
    exit 0
fi

echo "install-plugin: installing Vesmire.vst3 to $vst3_dir"
mkdir -p "$vst3_dir"
rm -rf "$vst3_dir/Vesmire.vst3"
cp -r "$root/dist/linux/Vesmire.vst3" "$vst3_dir/"
