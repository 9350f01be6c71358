#!/usr/bin/env bash
# Installs the built plug-in formats for this user, or removes exactly what an
# earlier install put in place.
#   VST3        ~/.vst3/Vesmire.vst3
#   LV2         ~/.lv2/Vesmire.lv2
#   Standalone  ~/.local/bin/vesmire, with a desktop entry
#   presets     ~/.vst3/presets/Corvane/Vesmire/*.vstpreset (the LV2 ones are in the bundle)
# Usage: scripts/install-plugin.sh [--uninstall]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dist="$root/dist/linux"
record_dir="$HOME/.local/share/vesmire"
record="$record_dir/installed-files"

uninstall() {
    [[ -f $record ]] || { echo "install-plugin: nothing installed"; return 0; }
    echo "install-plugin: removing what was installed"
    while IFS= read -r path; do
        case $path in
            "") ;;
            # A folder the install made; it stays if the user has put files of their own in it.
            */) rmdir --ignore-fail-on-non-empty -- "$path" 2>/dev/null || true ;;
            *) rm -rf -- "$path" ;;
        esac
    done <"$record"
    rm -f -- "$record"
    rmdir --ignore-fail-on-non-empty -- "$record_dir" 2>/dev/null || true
}

if [[ ${1:-} == --uninstall ]]; then
    uninstall
    exit 0
fi

# A second install first takes the first one away, so nothing is left over.
[[ -f $record ]] && uninstall >/dev/null

installed=()
place() {
    local from=$1 to=$2
    mkdir -p "$(dirname "$to")"
    rm -rf -- "$to"
    cp -r -- "$from" "$to"
    installed+=("$to")
}

echo "install-plugin: installing Vesmire for $(id -un) (VST3, LV2, the Standalone app and the factory presets)"
place "$dist/Vesmire.vst3" "$HOME/.vst3/Vesmire.vst3"
place "$dist/Vesmire.lv2" "$HOME/.lv2/Vesmire.lv2"
place "$dist/Vesmire" "$HOME/.local/bin/vesmire"

# The folders of the preset path that do not exist yet, deepest first, are recorded after
# the files so that uninstalling can take them away again once they are empty.
presets="$HOME/.vst3/presets/Corvane/Vesmire"
made_folders=()
folder=$presets
while [[ ! -d $folder && $folder != "$HOME" ]]; do
    made_folders+=("$folder/")
    folder=$(dirname "$folder")
done
compgen -G "$root/dist/presets/*.vstpreset" >/dev/null \
    || { echo "install-plugin: no presets in dist/presets; build first (scripts/build.sh release)" >&2; exit 1; }
for preset in "$root/dist/presets"/*.vstpreset; do
    place "$preset" "$presets/$(basename "$preset")"
done

desktop="$HOME/.local/share/applications/vesmire.desktop"
mkdir -p "$(dirname "$desktop")"
cat >"$desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Vesmire
GenericName=Stereo Chorus
Comment=Stereo chorus effect by Corvane
Exec=$HOME/.local/bin/vesmire
Terminal=false
Categories=AudioVideo;Audio;
ENTRY
installed+=("$desktop" "${made_folders[@]}")

mkdir -p "$record_dir"
printf '%s\n' "${installed[@]}" >"$record"
for path in "${installed[@]}"; do
    echo "  $path"
done
