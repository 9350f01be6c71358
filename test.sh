#!/usr/bin/env bash
# Builds Vesmire with its tests and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/install-deps.sh build test
scripts/build.sh release
scripts/run-tests.sh release
scripts/build-windows.sh
scripts/test-windows.sh
