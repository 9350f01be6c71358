#!/usr/bin/env bash
# Runs one build tree's CTest suite on a private virtual X display, so the window
# tests have a screen wherever they run.
# Usage: scripts/run-tests.sh NAME [CTEST_ARGS...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
name=$1
shift

echo "run-tests: $name"
grep -qx "VESMIRE_BUILD_TESTS:BOOL=ON" "$root/build/$name/CMakeCache.txt" 2>/dev/null || {
    echo "run-tests: build/$name has no tests; build them with scripts/build.sh $name -- -DVESMIRE_BUILD_TESTS=ON" >&2
    exit 1
}
"$root/scripts/with-desktop.sh" \
    ctest --test-dir "$root/build/$name" --output-on-failure --parallel "$(nproc)" "$@"
