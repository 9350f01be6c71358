#!/usr/bin/env bash
# The Debian package as a Debian or Ubuntu user gets it (tests/tools/check_packages.py checks
# what it holds): lintian finds no error or warning in it; installed, its files are where dpkg
# says, every program finds its libraries, lv2ls and the VST3 host test find the system-wide
# plug-ins and the installed vesmire-render renders through them; purged, it leaves nothing behind.
# Run as root it installs on this machine with apt and purges afterwards; otherwise, when
# Vesmire is already installed here, or with VESMIRE_DEB_TEST_THROWAWAY_ROOT=1, into a throwaway
# root with dpkg.
# Usage: deb-test.sh REPO_ROOT WORK_DIR
set -euo pipefail

root=$1
work=$2
started=$SECONDS
version=$(cat "$root/build/release/vesmire-version.txt")
debs=("$root/dist/vesmire_${version}"-*_amd64.deb)
deb=${debs[0]}
host_tests=$root/build/release/tests/host/vesmire_host_tests
uri=https://corvane.example/plugins/vesmire
for f in "$deb" "$host_tests"; do
    [[ -f $f ]] || { echo "deb-test: $f is missing; build and run scripts/package.sh first" >&2; exit 1; }
done

say() { echo "deb-test: $*"; }
failures=0
fail() {
    echo "deb-test: FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"

say "lintian"
# Overridden tags are shown with their reasons; lintian counts them as failures when it shows
# them, so what fails here is read from its report.
lintian --display-info --show-overrides --tag-display-limit 0 "$deb" 2>&1 | tee "$work/lintian.txt" || fail "lintian could not check the package"
! grep -q '^[EW]: ' "$work/lintian.txt" || fail "lintian reports errors or warnings"

if [[ $(id -u) == 0 && -z ${VESMIRE_DEB_TEST_THROWAWAY_ROOT:-} && $(dpkg-query -W -f='${Status}' vesmire 2>/dev/null) != *installed* ]]; then
    target=/
    apt_lock=(-o DPkg::Lock::Timeout=900)
    install() { DEBIAN_FRONTEND=noninteractive apt-get "${apt_lock[@]}" install -y -qq --no-install-recommends "$deb" >"$work/install.log" 2>&1; }
    purge() { DEBIAN_FRONTEND=noninteractive apt-get "${apt_lock[@]}" purge -y -qq vesmire >"$work/purge.log" 2>&1; }
    listed() { dpkg-query -L vesmire; }
    state() { dpkg-query -W -f='${Status}' vesmire 2>/dev/null || true; }
    say "installing on this machine with apt (purged at the end)"
    trap 'purge || true' EXIT
else
    target=$work/root
    admin=$target/var/lib/dpkg
    mkdir -p "$admin/info" "$admin/updates"
    touch "$admin/status"
    dpkg_here=(dpkg --root="$target" --force-not-root --force-depends --force-script-chrootless)
    install() { "${dpkg_here[@]}" --install "$deb" >"$work/install.log" 2>&1; }
    purge() { "${dpkg_here[@]}" --purge vesmire >"$work/purge.log" 2>&1; }
    listed() { dpkg-query --admindir="$admin" -L vesmire | sed "s|^|$target|"; }
    state() { dpkg-query --admindir="$admin" -W -f='${Status}' vesmire 2>/dev/null || true; }
    say "installing into a throwaway root, $target"
fi
prefix=${target%/}

# What of the package's paths exists before: after the purge exactly that must be left. Shared
# folders such as /usr/share/icons may exist; a file, or anything named for Vesmire, may not.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$' >"$work/contents.txt"
: >"$work/existing-before.txt"
while IFS= read -r path; do
    if [[ -e $prefix$path ]]; then
        echo "$path" >>"$work/existing-before.txt"
        if [[ ! -d $prefix$path || ${path,,} == *vesmire* ]]; then
            echo "deb-test: $prefix$path exists already; the package would replace it" >&2
            exit 1
        fi
    fi
done <"$work/contents.txt"

install || { cat "$work/install.log" >&2; fail "installing the package failed"; }
[[ $(state) == "install ok installed" ]] || fail "dpkg reports the package as '$(state)'"
listed >"$work/listed.txt"

while IFS= read -r path; do
    [[ -e $path ]] || fail "dpkg lists $path, which is not there"
done <"$work/listed.txt"
grep -qx "$prefix/usr/bin/vesmire" "$work/listed.txt" || fail "dpkg lists no /usr/bin/vesmire"
[[ -x $prefix/usr/bin/vesmire ]] || fail "/usr/bin/vesmire is not executable"

# Libraries inside a bundle find each other beside themselves.
while IFS= read -r path; do
    if [[ -f $path ]] && file -b "$path" | grep -q '^ELF'; then
        missing=$(LD_LIBRARY_PATH=$(dirname "$path") ldd "$path" | grep 'not found' || true)
        [[ -z $missing ]] || fail "$path lacks $missing"
    fi
done <"$work/listed.txt"

say "lv2ls and the VST3 host test find the system-wide copies"
LV2_PATH=$prefix/usr/lib/lv2 lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri in $prefix/usr/lib/lv2"
render() {
    VESMIRE_VST3_BUNDLE=$prefix/usr/lib/vst3/Vesmire.vst3 "$root/scripts/with-desktop.sh" "$host_tests" \
        --gtest_filter='Vst3Host.FactoryRecordNamesTheVendor:Vst3Host.ProcessesAudioInPlace' --gtest_brief=1
}
render || fail "the host test could not load or render the installed VST3 plug-in"

# Installed on this machine, the tool finds the system-wide plug-in and factory presets by itself
# (in a home with none of its own); in a throwaway root it is told where they are.
say "the installed vesmire-render renders through the installed plug-in with a factory preset"
mkdir -p "$work/home" "$work/audio"
/usr/bin/python3 "$root/tests/tools/make_test_audio.py" "$work/audio"
if [[ $target == / ]]; then
    located=(--preset "Wide Classic")
else
    located=(--plugin "$prefix/usr/lib/vst3/Vesmire.vst3" --preset "$prefix/usr/share/vst3/presets/Corvane/Vesmire/Wide Classic.vstpreset")
fi
HOME=$work/home "$prefix/usr/bin/vesmire-render" --quiet "${located[@]}" "$work/audio/stereo.wav" "$work/rendered.wav" ||
    fail "the installed vesmire-render did not render"

say "purging"
purge || { cat "$work/purge.log" >&2; fail "purging the package failed"; }
trap - EXIT
[[ -z $(state) || $(state) == "unknown ok not-installed" ]] || fail "after purging, dpkg reports '$(state)'"
while IFS= read -r path; do
    if [[ -e $prefix$path ]] && ! grep -qxF -- "$path" "$work/existing-before.txt"; then
        fail "after purging, $path is still there"
    fi
done <"$work/contents.txt"
if LV2_PATH=$prefix/usr/lib/lv2 lv2ls | grep -qx "$uri"; then
    fail "after purging, lv2ls still lists $uri"
fi

if ((failures)); then
    say "$failures check(s) failed ($((SECONDS - started))s)"
    exit 1
fi
say "lintian clean; installed, found by LV2 and VST3 hosts, purged without a trace ($(wc -l <"$work/listed.txt") paths, $((SECONDS - started))s)"
