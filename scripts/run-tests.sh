#!/usr/bin/env bash
# Runs one build tree's CTest suite on a private virtual X display, so the window
# tests have a screen wherever they run.
# Usage: scripts/run-tests.sh NAME [CTEST_ARGS...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
name=$1
shift

echo "run-tests: $name"
"$root/scripts/with-desktop.sh" \
    ctest --test-dir "$root/build/$name" --output-on-failure --parallel "$(nproc)" "$@"
