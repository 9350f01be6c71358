#!/usr/bin/env bash
# Builds Vesmire with its tests and runs every test: the suite on Linux, the Windows
# build under Wine, the release files (the Debian package and the Windows setup program
# installed, used and removed), and the sanitizer and fuzzing runs.
#   ./test.sh                   all of it
#   ./test.sh --configure-only  install what the suite needs and configure its build tree, then stop
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

case ${1:-} in
    "" | --configure-only) ;;
    *) echo "usage: ./test.sh [--configure-only]" >&2; exit 2 ;;
esac

scripts/install-deps.sh build test ardour audacity jalv
if [[ ${1:-} == --configure-only ]]; then
    exec scripts/build.sh --configure-only release -- -DVESMIRE_BUILD_TESTS=ON
fi
scripts/build.sh release -- -DVESMIRE_BUILD_TESTS=ON
scripts/run-tests.sh release

scripts/build-windows.sh
scripts/test-windows.sh

scripts/package.sh
scripts/test-packages.sh

scripts/test-sanitizers.sh
