#!/usr/bin/env bash
# Installs the Debian packages that the named tasks need, skipping what is present.
# Usage: scripts/install-deps.sh GROUP...
#   build      compilers, CMake, the JUCE modules and the libraries they link, the JACK headers
#              (the Standalone app loads JACK when it is there), cairo for the menu icon
#   test       GoogleTest, Google Benchmark, a virtual X display and XTest input for window tests,
#              xdotool to use the Standalone app's menu, suil for the LV2 window test
#   bench      valgrind, whose callgrind counts instructions per frame
#   windows    the mingw-w64 cross toolchain, Wine, and a virtual display for the editor under Wine
#   sanitizers clang with its sanitizer and fuzzer runtimes
#   docs       plotting and picture tools for the user guide
#   ardour     Ardour 7, the DAW the host-level test drives headless
#   audacity   Audacity, run headless through its scripting pipe with the LV2 version
#   jalv       jalv and the JACK server it runs under, and the JACK client the test
#              plays and records through
#   package    NSIS for the Windows setup program, dpkg's tools and lintian for the Debian
#              package, cairo for the icon, desktop-file-validate for the menu entries
#   fresh-root mmdebstrap, which makes the fresh Debian root scripts/test-fresh-root.sh runs ./run.sh in
set -euo pipefail

declare -A packages=(
    [build]="cmake ninja-build g++ make pkg-config juce-modules-source lv2-dev libasound2-dev libfreetype-dev
             libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev libogg-dev libx11-dev libxext-dev
             libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev python3 liblilv-dev
             libjack-jackd2-dev python3-cairo"
    [test]="libgtest-dev libbenchmark-dev xvfb xauth x11-utils openbox wmctrl imagemagick python3-numpy flac libxtst-dev
            lilv-utils sordi xdotool libsuil-dev"
    [windows]="mingw-w64 libz-mingw-w64-dev wine64 dpkg-dev file xz-utils googletest python3 python3-numpy
               python3-pefile xvfb xauth x11-utils openbox imagemagick"
    [bench]="valgrind libbenchmark-dev"
    [sanitizers]="clang libclang-rt-14-dev llvm"
    [docs]="python3-matplotlib python3-numpy python3-cairo fonts-dejavu-core fontconfig"
    [ardour]="ardour"
    [audacity]="audacity"
    [jalv]="jalv jackd2 python3-jack-client"
    [package]="nsis dpkg-dev binutils file lintian python3 python3-cairo python3-pefile desktop-file-utils"
    [fresh-root]="mmdebstrap"
)

missing=()
for group in "$@"; do
    [[ -n ${packages[$group]:-} ]] || { echo "install-deps: unknown group '$group'" >&2; exit 2; }
    for package in ${packages[$group]}; do
        if [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) != "install ok installed" ]]; then
            missing+=("$package")
        fi
    done
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
[[ $(id -u) == 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
