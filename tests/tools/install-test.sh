#!/usr/bin/env bash
# The per-user install (./run.sh, which runs the tarball's install.sh on the build's products)
# into scratch homes: all three formats, the tools, the menu entry with its icon and the factory
# presets land where they belong, installing twice is harmless, and uninstalling removes exactly
# what was installed, the folders it made included: a home that held nothing holds nothing
# again, while the user's own files, presets saved beside ours included, stay.
# Usage: install-test.sh REPO_ROOT WORK_DIR
set -euo pipefail

root=$1
work=$2
rm -rf "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

installed=(.vst3/Vesmire.vst3/Contents/x86_64-linux/Vesmire.so .vst3/Vesmire.vst3/Contents/x86_64-linux/VesmireFramework.so
    .lv2/Vesmire.lv2/manifest.ttl .lv2/Vesmire.lv2/libVesmire.so .local/bin/vesmire .local/bin/vesmire-render
    .local/bin/vesmire-snapshot .local/share/applications/vesmire.desktop .local/share/icons/hicolor/48x48/apps/vesmire.png
    .local/share/man/man1/vesmire-render.1)

# A home with things of its own in the same folders.
export HOME=$work/lived-in
mkdir -p "$HOME/.vst3/Other.vst3" "$HOME/.local/bin" "$HOME/.vst3/presets/Other Maker/Other"
touch "$HOME/.local/bin/someone-elses-tool" "$HOME/.vst3/presets/Other Maker/Other/Theirs.vstpreset"

"$root/scripts/install-plugin.sh" >/dev/null
"$root/scripts/install-plugin.sh" >/dev/null

for path in "${installed[@]}"; do
    [[ -e $HOME/$path ]] || fail "$path was not installed"
done
for program in vesmire vesmire-render vesmire-snapshot; do
    [[ -x $HOME/.local/bin/$program ]] || fail "$program is not executable"
done
presets=$HOME/.vst3/presets/Corvane/Vesmire
shipped=$(cd "$root/dist/presets" && ls -- *.vstpreset)
[[ -n $shipped && $(cd "$presets" && ls -- *.vstpreset) == "$shipped" ]] || fail "the presets were not installed"
grep -qx "Exec=$HOME/.local/bin/vesmire" "$HOME/.local/share/applications/vesmire.desktop" || fail "the desktop entry does not start the installed app"
grep -qx "Icon=vesmire" "$HOME/.local/share/applications/vesmire.desktop" || fail "the desktop entry names no icon"

"$root/scripts/install-plugin.sh" --uninstall >/dev/null

left=$(cd "$HOME" && find . -type f | sort)
expected=$(printf '%s\n' "./.local/bin/someone-elses-tool" "./.vst3/presets/Other Maker/Other/Theirs.vstpreset")
if [[ $left != "$expected" ]] || [[ ! -d $HOME/.vst3/Other.vst3 ]] || [[ -e $HOME/.vst3/presets/Corvane ]] || [[ -e $HOME/.lv2 ]]; then
    fail "after uninstalling, the lived-in home holds: $(cd "$HOME" && find . | sort | tr '\n' ' ')"
fi

# A preset the user saved into our folder keeps the folder, and itself, through an uninstall.
"$root/scripts/install-plugin.sh" >/dev/null
touch "$presets/Mine.vstpreset"
"$root/scripts/install-plugin.sh" --uninstall >/dev/null
[[ $(cd "$presets" && ls) == "Mine.vstpreset" ]] || fail "uninstalling touched the user's own preset"

# A home that held nothing: every folder the install made goes again.
export HOME=$work/empty
mkdir -p "$HOME"
"$root/scripts/install-plugin.sh" >/dev/null
"$root/scripts/install-plugin.sh" --uninstall >/dev/null
[[ -z $(ls -A "$HOME") ]] || fail "after uninstalling, the empty home holds: $(cd "$HOME" && find . -mindepth 1 | sort | tr '\n' ' ')"

((failures == 0)) || exit 1
echo "install-test: installed twice and removed cleanly, the user's own files kept and the folders made taken away"
