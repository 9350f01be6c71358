#!/usr/bin/env bash
# Installs Vesmire for the current user from the folder this script is in, or removes exactly
# what an earlier install put in place. The Linux tarball carries it, and ./run.sh runs it on
# the build's products.
#   VST3        ~/.vst3/Vesmire.vst3
#   LV2         ~/.lv2/Vesmire.lv2 (the factory presets are inside)
#   presets     ~/.vst3/presets/Corvane/Vesmire/*.vstpreset
#   Standalone  ~/.local/bin/vesmire, with a "Vesmire" entry and icon in the desktop's menu
#   tools       ~/.local/bin/vesmire-render and ~/.local/bin/vesmire-snapshot
#   manuals     ~/.local/share/man/man1/
# Folders that are missing are made; --uninstall takes them away again once they are empty.
# Installing again first removes the earlier install.
# Usage: ./install.sh [--uninstall]
set -euo pipefail

from=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
record_dir=$HOME/.local/share/vesmire
record=$record_dir/installed-files

uninstall() {
    [[ -f $record ]] || { echo "install: nothing installed"; return 0; }
    echo "install: removing what was installed for $(id -un)"
    local path folders=()
    while IFS= read -r path; do
        # Only what an install can have put there: paths in this home.
        [[ $path == "$HOME"/?* ]] || continue
        case $path in
            */) folders+=("$path") ;;
            *) rm -rf -- "$path" ;;
        esac
    done <"$record"
    rm -f -- "$record"
    rmdir -- "$record_dir" 2>/dev/null || true
    # The folders the install made, deepest first; one holding files of the user's own stays.
    if ((${#folders[@]})); then
        while IFS= read -r path; do
            rmdir -- "$path" 2>/dev/null || true
        done < <(printf '%s\n' "${folders[@]}" | sort -r)
    fi
}

case ${1:-} in
    --uninstall)
        uninstall
        exit 0
        ;;
    "") ;;
    *)
        echo "usage: ./install.sh [--uninstall]" >&2
        exit 2
        ;;
esac

for product in Vesmire.vst3 Vesmire.lv2 Vesmire vesmire-render vesmire-snapshot Presets share/applications/vesmire.desktop; do
    [[ -e $from/$product ]] || { echo "install: $from/$product is missing" >&2; exit 1; }
done

[[ -f $record ]] && uninstall >/dev/null

installed=()
made=()
# Makes a folder with its missing parents and notes each one made, so that uninstalling can
# take it away again.
make_folder() {
    local folder=$1
    while [[ ! -d $folder ]]; do
        made+=("$folder/")
        folder=$(dirname "$folder")
    done
    mkdir -p -- "$1"
}
place() {
    local source=$1 target=$2
    make_folder "$(dirname "$target")"
    rm -rf -- "$target"
    cp -r -- "$source" "$target"
    installed+=("$target")
}

echo "install: installing Vesmire for $(id -un) (VST3, LV2, the Standalone app, the tools and the factory presets)"
place "$from/Vesmire.vst3" "$HOME/.vst3/Vesmire.vst3"
place "$from/Vesmire.lv2" "$HOME/.lv2/Vesmire.lv2"
for preset in "$from/Presets"/*.vstpreset; do
    place "$preset" "$HOME/.vst3/presets/Corvane/Vesmire/$(basename "$preset")"
done
bin=$HOME/.local/bin
place "$from/Vesmire" "$bin/vesmire"
place "$from/vesmire-render" "$bin/vesmire-render"
place "$from/vesmire-snapshot" "$bin/vesmire-snapshot"
for manual in "$from"/share/man/man1/*.1; do
    place "$manual" "$HOME/.local/share/man/man1/$(basename "$manual")"
done
for icon in "$from"/share/icons/hicolor/*/apps/vesmire.png; do
    place "$icon" "$HOME/.local/share/icons/hicolor/${icon#"$from/share/icons/hicolor/"}"
done

# The menu entry starts the app by its full path: ~/.local/bin need not be on the desktop's PATH.
program=$bin/vesmire
if [[ $program =~ [^A-Za-z0-9/._+-] ]]; then
    escaped=$program
    for c in '\' '"' '`' '$'; do escaped=${escaped//"$c"/\\$c}; done
    program="\"$escaped\""
fi
desktop=$HOME/.local/share/applications/vesmire.desktop
make_folder "$(dirname "$desktop")"
while IFS= read -r line; do
    [[ $line == Exec=* ]] && line="Exec=$program"
    printf '%s\n' "$line"
done <"$from/share/applications/vesmire.desktop" >"$desktop"
installed+=("$desktop")

make_folder "$record_dir"
printf '%s\n' "${installed[@]}" "${made[@]}" >"$record"
for path in "${installed[@]}"; do
    echo "  $path"
done
if [[ :$PATH: != *":$bin:"* ]]; then
    echo "install: $bin is not on your PATH yet; log in again (Debian's profile adds it when it exists), or run the tools by their full path"
fi
