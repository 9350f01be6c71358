#!/usr/bin/env bash
# Configures (when needed) and builds one build tree under build/.
# Usage: scripts/build.sh [--configure-only] NAME [TARGET...] [-- CMAKE_ARGS...]
#   NAME is the tree's folder under build/ (release, asan, tsan, windows, ...).
#   --configure-only configures the tree as a build would, and builds nothing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
configure_only=no
[[ ${1:-} == --configure-only ]] && configure_only=yes && shift
name=$1
shift

targets=()
while (($#)) && [[ $1 != -- ]]; do
    targets+=("$1")
    shift
done
[[ ${1:-} == -- ]] && shift

tree="$root/build/$name"
mkdir -p "$root/build"
echo "build: $name${targets:+ (${targets[*]})}$([[ $configure_only == yes ]] && echo ", configure only")"

# Configure on first use, and again when the options differ from those the tree was
# last configured with; without options, a tree builds as it is configured.
options=$(printf '%q ' "$@")
if [[ ! -f "$tree/build.ninja" ]] || { (($# > 0)) && [[ $options != "$(cat "$tree.options" 2>/dev/null)" ]]; }; then
    cmake -S "$root" -B "$tree" -G Ninja "$@" >"$tree.configure.log" 2>&1 || { cat "$tree.configure.log" >&2; exit 1; }
    printf '%s' "$options" >"$tree.options"
fi
[[ $configure_only == yes ]] && exit 0

cmake --build "$tree" --parallel "${VESMIRE_JOBS:-$(nproc)}" ${targets:+--target "${targets[@]}"}
