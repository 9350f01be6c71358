#!/usr/bin/env bash
# Builds static libpng and libjpeg for x86_64-w64-mingw32 from Debian's source packages:
# first fetch the sources, then build them.
# Output: $VESMIRE_BUILD_DIR/mingw-deps/prefix/{include,lib} (VESMIRE_BUILD_DIR defaults to build/).
set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/.." && pwd)
build_dir=${VESMIRE_BUILD_DIR:-build}
[[ $build_dir == /* ]] || build_dir=$repo_root/$build_dir
deps_dir=$build_dir/mingw-deps
src_dir=$deps_dir/src
obj_dir=$deps_dir/obj
log_dir=$deps_dir/log
prefix=$deps_dir/prefix
stamp=$prefix/.stamp
toolchain=$repo_root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
src_packages=(libpng1.6 libjpeg-turbo)
# Bump when the build options below change, so a cached prefix is rebuilt.
recipe=1

say() { echo "build-mingw-deps: $*"; }
die() { echo "build-mingw-deps: error: $*" >&2; exit 1; }

# Runs a step quietly; shows its log only when it fails.
run_logged() {
    local log=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        die "'$*' failed (full log: $log)"
    fi
}

apt_updated=0
apt_update() {
    ((apt_updated)) && return 0
    run_logged "$log_dir/apt-update.log" apt-get update
    apt_updated=1
}

# ---- fetch ------------------------------------------------------------------

# The cross compilers and the mingw zlib. SIMD stays off in libjpeg-turbo, so no nasm.
check_tools() {
    "$repo_root/scripts/install-deps.sh" build windows
    local tool
    for tool in "$triple-gcc-posix" "$triple-g++-posix" "$triple-windres"; do
        command -v "$tool" >/dev/null || die "$tool not found"
    done
    [[ -f /usr/$triple/lib/libz.a ]] || die "/usr/$triple/lib/libz.a missing"
}

has_deb_src() {
    grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
    grep -Eqs '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}

# A deb-src entry for Debian's own archive, only when the system has none.
ensure_deb_src() {
    has_deb_src && return 0
    [[ $(id -u) == 0 ]] || die "need root to add a deb-src entry"
    say "adding /etc/apt/sources.list.d/vesmire-deb-src.sources"
    cat >/etc/apt/sources.list.d/vesmire-deb-src.sources <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    apt_updated=0
    apt_update
}

# Source versions apt knows for a package, newest first.
known_versions() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | newest_first
}

# Orders versions with dpkg's own comparison (few entries: an insertion sort).
newest_first() {
    local sorted=() v i j
    while read -r v; do
        [[ -n $v ]] && sorted+=("$v")
    done
    for ((i = 1; i < ${#sorted[@]}; i++)); do
        v=${sorted[i]}
        for ((j = i - 1; j >= 0; j--)); do
            dpkg --compare-versions "${sorted[j]}" lt "$v" || break
            sorted[j + 1]=${sorted[j]}
        done
        sorted[j + 1]=$v
    done
    ((${#sorted[@]} == 0)) || printf '%s\n' "${sorted[@]}"
}

# The .dsc name of a source version (no epoch).
dsc_name() { echo "${1}_${2#*:}.dsc"; }

# True when the .dsc and every file it lists are already downloaded.
have_source() {
    local dsc f
    dsc=$src_dir/$(dsc_name "$1" "$2")
    [[ -f $dsc ]] || return 1
    while read -r f; do
        [[ -f $src_dir/$f ]] || return 1
    done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ [0-9a-f]\{64\} [0-9]* //p' "$dsc")
}

# Downloads one source version; apt checks every file against the signed index.
# The staging folder belongs to _apt so the download stays sandboxed.
download_source() {
    local pkg=$1 ver=$2 stage rc=0
    stage=$(mktemp -d)
    if id -u _apt >/dev/null 2>&1 && [[ $(id -u) == 0 ]]; then
        chown _apt "$stage"
    fi
    (cd "$stage" && apt-get source --download-only -q "$pkg=$ver") \
        >"$log_dir/fetch-$pkg-${ver//:/_}.log" 2>&1 || rc=$?
    if ((rc == 0)); then
        chown -R "$(id -u):$(id -g)" "$stage"
        mv -f "$stage"/* "$src_dir"/
    fi
    rm -rf "$stage"
    return $rc
}

# Picks, per package, the newest version the archive serves (or that is already here),
# falling back to older ones when a newer one is listed but cannot be downloaded.
declare -A chosen=()
fetch_sources() {
    local pkg ver versions
    mkdir -p "$src_dir"
    for pkg in "${src_packages[@]}"; do
        mapfile -t versions < <(known_versions "$pkg")
        if ((${#versions[@]} == 0)); then
            apt_update
            mapfile -t versions < <(known_versions "$pkg")
        fi
        ((${#versions[@]})) || die "apt knows no source package $pkg (deb-src entry missing?)"
        for ver in "${versions[@]}"; do
            if have_source "$pkg" "$ver" || download_source "$pkg" "$ver"; then
                chosen[$pkg]=$ver
                break
            fi
            say "note: $pkg $ver is listed but not downloadable; trying an older version"
        done
        [[ -n ${chosen[$pkg]:-} ]] || die "could not download any version of $pkg (see $log_dir/fetch-$pkg-*.log)"
    done
}

stamp_text() {
    local pkg
    echo "recipe=$recipe"
    for pkg in "${src_packages[@]}"; do
        echo "$pkg=${chosen[$pkg]}"
    done
}

# ---- build ------------------------------------------------------------------

# Unpacks a source package with Debian's patches applied, fresh for every build.
unpack() {
    local pkg=$1 dest=$src_dir/$1
    rm -rf "$dest" "$dest.tmp"
    run_logged "$log_dir/unpack-$pkg.log" dpkg-source -x "$src_dir/$(dsc_name "$pkg" "${chosen[$pkg]}")" "$dest.tmp"
    mv "$dest.tmp" "$dest"
}

common_cmake=(
    -G "Unix Makefiles"
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DVESMIRE_MINGW_DEPS="$prefix"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" # Debian's optimisation level
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_INSTALL_LIBDIR=lib
)

# Windows' rpcndr.h declares boolean as unsigned char; the stock jconfig.h then skips its
# own typedef, so code that includes jpeglib.h inside a namespace (JUCE's
# jpeglibNamespace) has no boolean. Declare it there with the same type.
declare_jpeg_boolean() {
    local jconfig=$1
    grep -q 'VESMIRE_BOOLEAN' "$jconfig" && return 0
    grep -q '^#ifndef __RPCNDR_H__' "$jconfig" || die "unexpected $jconfig layout"
    sed -i \
        -e '/^#ifndef __RPCNDR_H__/,/^#define HAVE_BOOLEAN/c\
#ifndef HAVE_BOOLEAN  /* VESMIRE_BOOLEAN: same type as rpcndr.h, declared even after it */\
typedef unsigned char boolean;\
#define HAVE_BOOLEAN  /* prevent jmorecfg.h from redefining it */\
#endif' "$jconfig"
}

# libjpeg-turbo with the libjpeg v6b interface (as Debian's libjpeg62-turbo), plain C.
build_libjpeg() {
    local src=$src_dir/libjpeg-turbo obj=$obj_dir/libjpeg-turbo
    unpack libjpeg-turbo
    run_logged "$log_dir/jpeg-configure.log" cmake -S "$src" -B "$obj" "${common_cmake[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
    declare_jpeg_boolean "$obj/jconfig.h"
    run_logged "$log_dir/jpeg-build.log" cmake --build "$obj" --target jpeg-static -j2
    cp "$obj/libjpeg.a" "$prefix/lib/"
    # jpegint.h too: Debian installs it and JUCE defines JPEG_INTERNALS.
    cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$src/jpegint.h" "$obj/jconfig.h" "$prefix/include/"
    # Checked on the installed copy, in case the build ran configure again.
    if grep -q '__RPCNDR_H__' "$prefix/include/jconfig.h" \
        || ! grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"; then
        die "jconfig.h boolean fix is missing from the installed header"
    fi
}

# libpng against the mingw zlib (static, through the toolchain's ZLIB_USE_STATIC_LIBS).
build_libpng() {
    local src=$src_dir/libpng1.6 obj=$obj_dir/libpng1.6
    unpack libpng1.6
    run_logged "$log_dir/png-configure.log" cmake -S "$src" -B "$obj" "${common_cmake[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
        -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
        -DSKIP_INSTALL_FILES=ON -DSKIP_INSTALL_EXPORT=ON
    grep -q "^ZLIB_LIBRARY_RELEASE:FILEPATH=/usr/$triple/lib/libz.a$" "$obj/CMakeCache.txt" \
        || die "libpng did not pick /usr/$triple/lib/libz.a"
    run_logged "$log_dir/png-build.log" cmake --build "$obj" -j2
    run_logged "$log_dir/png-install.log" cmake --install "$obj"
}

# Static archives of x86-64 COFF objects, and every header JUCE includes.
check_prefix() {
    local f lib info
    for f in png.h pngconf.h pnglibconf.h jpeglib.h jconfig.h jmorecfg.h jerror.h jpegint.h; do
        [[ -f $prefix/include/$f ]] || die "missing $prefix/include/$f"
    done
    for lib in libpng16.a libpng.a libjpeg.a; do
        [[ -f $prefix/lib/$lib ]] || die "missing $prefix/lib/$lib"
        # Captured first: grep -q closing a pipe early would trip pipefail.
        info=$(file -bL "$prefix/lib/$lib")
        [[ $info == *"ar archive"* ]] || die "$lib is not an ar archive"
        info=$("$triple-objdump" -f "$prefix/lib/$lib")
        [[ $info == *"file format pe-x86-64"* ]] || die "$lib does not hold x86-64 PE objects"
    done
}

main() {
    mkdir -p "$log_dir"
    # One run at a time per build folder.
    exec 9>"$deps_dir/.lock"
    flock 9

    check_tools
    ensure_deb_src
    fetch_sources

    local summary="libpng1.6 ${chosen[libpng1.6]}, libjpeg-turbo ${chosen[libjpeg-turbo]}"
    if [[ -f $stamp && $(<"$stamp") == "$(stamp_text)" ]]; then
        say "up to date ($summary) in $prefix"
        return 0
    fi

    say "building static $summary for $triple into $prefix"
    local start=$SECONDS
    rm -rf "$prefix" "$obj_dir"
    mkdir -p "$prefix/include" "$prefix/lib" "$obj_dir"
    build_libjpeg
    build_libpng
    check_prefix
    stamp_text >"$stamp"
    say "done in $((SECONDS - start))s"
}

main "$@"
