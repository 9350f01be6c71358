#!/usr/bin/env bash
# The Linux tarball as a user gets it: unpacked into a fresh home, its INSTALL.txt followed
# literally, once through install.sh and once by hand. Each time the LV2 plug-in is found by
# lv2ls, the VST3 plug-in is loaded and run by the project's VST3 host test, the installed
# vesmire-render renders through the installed plug-in with an installed preset, and the
# menu entry starts the installed app with its icon; install.sh --uninstall leaves the home
# as it found it.
# Usage: tarball-test.sh REPO_ROOT WORK_DIR
set -euo pipefail

root=$1
work=$2
started=$SECONDS
version=$(cat "$root/build/release/vesmire-version.txt")
name=Vesmire-$version-linux-x86_64
tarball=$root/dist/$name.tar.gz
host_tests=$root/build/release/tests/host/vesmire_host_tests
uri=https://corvane.example/plugins/vesmire
for f in "$tarball" "$host_tests"; do
    [[ -f $f ]] || { echo "tarball-test: $f is missing; build and run scripts/package.sh first" >&2; exit 1; }
done

say() { echo "tarball-test: $*"; }
failures=0
fail() {
    echo "tarball-test: FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/home" "$work/unpacked"
home=$work/home
tar -xzf "$tarball" -C "$work/unpacked"
folder=$work/unpacked/$name

# The commands INSTALL.txt gives, each on a line of its own after "$ ", in its order: install.sh,
# install.sh --uninstall, then the steps by hand.
mapfile -t commands < <(sed -n 's/^    \$ //p' "$folder/INSTALL.txt")
[[ ${#commands[@]} -ge 4 && ${commands[0]} == "./install.sh" && ${commands[1]} == "./install.sh --uninstall" ]] ||
    { printf '%s\n' "${commands[@]}" >&2; fail "INSTALL.txt does not give install.sh, its --uninstall and then the steps by hand"; exit 1; }

# Runs INSTALL.txt's commands as a user in the unpacked folder would: a login shell's PATH
# without the project's, the fresh home, no LV2_PATH of the test's.
follow() {
    local command
    for command in "$@"; do
        echo "\$ $command"
        (cd "$folder" && env -i HOME="$home" PATH=/usr/bin:/bin USER="$(id -un)" bash -euo pipefail -c "$command") ||
            { fail "'$command' failed"; return 1; }
    done
}

# Everything a user would look for after installing, with what was found.
check_installed() {
    local how=$1
    # lv2ls searches ~/.lv2 first; LV2_PATH keeps a system-wide copy out of the answer.
    if LV2_PATH=$home/.lv2 lv2ls | grep -qx "$uri"; then
        say "$how: lv2ls finds $uri in ~/.lv2"
    else
        fail "$how: lv2ls does not find $uri in ~/.lv2"
    fi
    if VESMIRE_VST3_BUNDLE=$home/.vst3/Vesmire.vst3 "$root/scripts/with-desktop.sh" "$host_tests" \
        --gtest_filter='Vst3Host.FactoryRecordNamesTheVendor:Vst3Host.ProcessesAudioInPlace' --gtest_brief=1 >"$work/host-$how.log" 2>&1; then
        say "$how: the VST3 host test loads ~/.vst3/Vesmire.vst3 and processes audio through it"
    else
        cat "$work/host-$how.log" >&2
        fail "$how: the VST3 host test could not load or run ~/.vst3/Vesmire.vst3"
    fi
    local presets
    presets=$(cd "$home/.vst3/presets/Corvane/Vesmire" 2>/dev/null && ls -- *.vstpreset | wc -l || echo 0)
    [[ $presets == $(ls "$folder/Presets" | wc -l) ]] || fail "$how: ~/.vst3/presets/Corvane/Vesmire holds $presets presets"
    # The tool finds the plug-in and the preset where they were installed, by itself.
    if (cd "$work" && env -i HOME="$home" PATH=/usr/bin:/bin "$home/.local/bin/vesmire-render" --quiet \
        "$work/audio/stereo.wav" "$work/rendered-$how.flac" --preset "Wide Classic" 2>"$work/render-$how.log") &&
        [[ $(head -c 4 "$work/rendered-$how.flac") == fLaC ]]; then
        say "$how: ~/.local/bin/vesmire-render renders through the installed plug-in with the installed preset Wide Classic"
    else
        cat "$work/render-$how.log" >&2
        fail "$how: ~/.local/bin/vesmire-render did not render with the installed plug-in and preset"
    fi
    local entry=$home/.local/share/applications/vesmire.desktop program
    program=$(sed -n 's/^Exec=//p' "$entry" 2>/dev/null || true)
    if [[ $program == "$home/.local/bin/vesmire" && -x $program ]] && file -b "$program" | grep -q '^ELF' &&
        grep -qx "Icon=vesmire" "$entry" && [[ -f $home/.local/share/icons/hicolor/256x256/apps/vesmire.png ]] &&
        desktop-file-validate "$entry"; then
        say "$how: the menu entry ~/.local/share/applications/vesmire.desktop is valid, starts $program and has its icon"
    else
        fail "$how: the menu entry is missing, invalid, or does not start the installed app with its icon ($program)"
    fi
    [[ -s $home/.local/share/man/man1/vesmire-render.1 ]] || fail "$how: the manual pages were not installed"
}

mkdir -p "$work/audio"
/usr/bin/python3 "$root/tests/tools/make_test_audio.py" "$work/audio"

say "unpacked $name.tar.gz into a fresh home, $home; following its INSTALL.txt"
follow "${commands[0]}" | sed 's/^/    /'
check_installed "install.sh"

follow "${commands[1]}" | sed 's/^/    /'
left=$(cd "$home" && find . -mindepth 1 | sort)
if [[ -z $left ]]; then
    say "install.sh --uninstall: the home is empty again, the folders it made gone"
else
    fail "install.sh --uninstall left: $(tr '\n' ' ' <<<"$left")"
fi

follow "${commands[@]:2}" | sed 's/^/    /'
check_installed "by hand"

if ((failures)); then
    say "$failures check(s) failed ($((SECONDS - started)) s)"
    exit 1
fi
say "both ways of INSTALL.txt install a VST3 and an LV2 plug-in hosts find, the tools and a menu entry ($((SECONDS - started)) s)"
