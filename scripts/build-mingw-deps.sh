#!/usr/bin/env bash
# Builds static libpng and libjpeg for x86_64-w64-mingw32 from Debian's source packages.
# Output: $VESMIRE_BUILD_DIR/mingw-deps/prefix/{include,lib} (VESMIRE_BUILD_DIR defaults to build/).
set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/.." && pwd)
build_dir=${VESMIRE_BUILD_DIR:-build}
case $build_dir in
    /*) ;;
    *) build_dir=$repo_root/$build_dir ;;
esac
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
    local log=$1; shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        die "'$*' failed (full log: $log)"
    fi
}

apt_updated=0
apt_update() {
    if [[ $apt_updated == 0 ]]; then
        run_logged "$log_dir/apt-update.log" apt-get update
        apt_updated=1
    fi
}

mkdir -p "$log_dir"
# One run at a time per build dir.
exec 9>"$deps_dir/.lock"
flock 9

# 1. Host tools. SIMD stays off in libjpeg-turbo, so nasm is not needed.
"$repo_root/scripts/install-deps.sh" build windows
for tool in "$triple-gcc-posix" "$triple-g++-posix" "$triple-windres"; do
    command -v "$tool" >/dev/null || die "$tool not found"
done
[[ -f /usr/$triple/lib/libz.a ]] || die "/usr/$triple/lib/libz.a missing"

# 2. A deb-src entry, only when the system has none.
has_deb_src() {
    grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
    grep -Eqs '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources && return 0
    return 1
}
if ! has_deb_src; then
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
fi

# Source versions apt knows for a package, newest first.
known_versions() {
    local pkg=$1 v sorted=() i j
    while read -r v; do
        [[ -n $v ]] || continue
        for i in "${sorted[@]}"; do [[ $i == "$v" ]] && continue 2; done
        sorted+=("$v")
    done < <(apt-cache showsrc --only-source "$pkg" 2>/dev/null | sed -n 's/^Version: //p')
    # Insertion sort with dpkg's version ordering (few entries).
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

# True when the .dsc and every file it lists are already in $src_dir.
have_source() {
    local dsc f
    dsc=$src_dir/$(dsc_name "$1" "$2")
    [[ -f $dsc ]] || return 1
    while read -r f; do
        [[ -f $src_dir/$f ]] || return 1
    done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ [0-9a-f]\{64\} [0-9]* //p' "$dsc")
}

# Downloads one source version; apt checks every file against the signed index.
# The staging dir belongs to _apt so the download stays sandboxed.
fetch_source() {
    local pkg=$1 ver=$2 stage rc=0
    stage=$(mktemp -d)
    if id -u _apt >/dev/null 2>&1 && [[ $(id -u) == 0 ]]; then
        chown _apt "$stage"
    fi
    (cd "$stage" && apt-get source --download-only -q "$pkg=$ver") \
        >"$log_dir/fetch-$pkg-${ver//:/_}.log" 2>&1 || rc=$?
    if [[ $rc == 0 ]]; then
        chown -R "$(id -u):$(id -g)" "$stage"
        mv -f "$stage"/* "$src_dir"/
    fi
    rm -rf "$stage"
    return $rc
}

# 3. Pick the newest source version the archive actually serves (or that is
#    already downloaded), falling back to older ones when a newer one 404s.
mkdir -p "$src_dir"
declare -A chosen=()
notes=()
for pkg in "${src_packages[@]}"; do
    mapfile -t versions < <(known_versions "$pkg")
    if ((${#versions[@]} == 0)); then
        apt_update
        mapfile -t versions < <(known_versions "$pkg")
    fi
    ((${#versions[@]})) || die "apt knows no source package $pkg (deb-src entry missing?)"
    for ver in "${versions[@]}"; do
        if have_source "$pkg" "$ver" || fetch_source "$pkg" "$ver"; then
            chosen[$pkg]=$ver
            break
        fi
        notes+=("$pkg $ver is listed but not downloadable; using an older version")
    done
    [[ -n ${chosen[$pkg]:-} ]] || die "could not download any version of $pkg (see $log_dir/fetch-$pkg-*.log)"
done

stamp_text="recipe=$recipe"
for pkg in "${src_packages[@]}"; do
    stamp_text+=$'\n'"$pkg=${chosen[$pkg]}"
done

summary="libpng1.6 ${chosen[libpng1.6]}, libjpeg-turbo ${chosen[libjpeg-turbo]}"
if [[ -f $stamp && $(<"$stamp") == "$stamp_text" ]]; then
    say "up to date ($summary) in $prefix"
    exit 0
fi

say "building static $summary for $triple into $prefix"
for n in "${notes[@]}"; do say "note: $n"; done
start=$SECONDS

# 4. Unpack (with Debian's patches applied), fresh each time we rebuild.
unpack() {
    local pkg=$1 ver=$2 dest=$src_dir/$1
    rm -rf "$dest" "$dest.tmp"
    run_logged "$log_dir/unpack-$pkg.log" \
        dpkg-source -x "$src_dir/$(dsc_name "$pkg" "$ver")" "$dest.tmp"
    mv "$dest.tmp" "$dest"
}
for pkg in "${src_packages[@]}"; do
    unpack "$pkg" "${chosen[$pkg]}"
done

rm -rf "$prefix" "$obj_dir"
mkdir -p "$prefix/include" "$prefix/lib" "$obj_dir"

common_cmake=(
    -G "Unix Makefiles"
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DVESMIRE_MINGW_DEPS="$prefix"
    -DCMAKE_BUILD_TYPE=Release
    # Debian's optimisation level.
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_INSTALL_LIBDIR=lib
)

# 5. libjpeg-turbo: libjpeg v6b API (as Debian's libjpeg62-turbo), plain C.
jpeg_src=$src_dir/libjpeg-turbo
jpeg_obj=$obj_dir/libjpeg-turbo
run_logged "$log_dir/jpeg-configure.log" cmake -S "$jpeg_src" -B "$jpeg_obj" "${common_cmake[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF

# Windows' rpcndr.h declares boolean as unsigned char; the stock jconfig.h then
# skips its own typedef, so code that includes jpeglib.h inside a namespace
# (JUCE's jpeglibNamespace) has no boolean. Declare it here with the same type.
jconfig=$jpeg_obj/jconfig.h
if ! grep -q 'VESMIRE_BOOLEAN' "$jconfig"; then
    grep -q '^#ifndef __RPCNDR_H__' "$jconfig" || die "unexpected $jconfig layout"
    sed -i \
        -e '/^#ifndef __RPCNDR_H__/,/^#define HAVE_BOOLEAN/c\
#ifndef HAVE_BOOLEAN  /* VESMIRE_BOOLEAN: same type as rpcndr.h, declared even after it */\
typedef unsigned char boolean;\
#define HAVE_BOOLEAN  /* prevent jmorecfg.h from redefining it */\
#endif' "$jconfig"
fi

run_logged "$log_dir/jpeg-build.log" cmake --build "$jpeg_obj" --target jpeg-static -j2
cp "$jpeg_obj/libjpeg.a" "$prefix/lib/"
# jpegint.h too: Debian installs it and JUCE defines JPEG_INTERNALS.
cp "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" "$jpeg_src/jpegint.h" \
    "$jconfig" "$prefix/include/"
# Re-checked on the installed copy, in case the build re-ran configure.
if grep -q '__RPCNDR_H__' "$prefix/include/jconfig.h" \
    || ! grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"; then
    die "jconfig.h boolean fix is missing from the installed header"
fi

# 6. libpng against the mingw zlib (static, via the toolchain's ZLIB_USE_STATIC_LIBS).
png_src=$src_dir/libpng1.6
png_obj=$obj_dir/libpng1.6
run_logged "$log_dir/png-configure.log" cmake -S "$png_src" -B "$png_obj" "${common_cmake[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
    -DSKIP_INSTALL_FILES=ON -DSKIP_INSTALL_EXPORT=ON
grep -q "^ZLIB_LIBRARY_RELEASE:FILEPATH=/usr/$triple/lib/libz.a$" "$png_obj/CMakeCache.txt" \
    || die "libpng did not pick /usr/$triple/lib/libz.a"
run_logged "$log_dir/png-build.log" cmake --build "$png_obj" -j2
run_logged "$log_dir/png-install.log" cmake --install "$png_obj"

# 7. Sanity: static archives of x86-64 COFF objects, and the headers JUCE includes.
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

printf '%s\n' "$stamp_text" >"$stamp"
say "done in $((SECONDS - start))s"
