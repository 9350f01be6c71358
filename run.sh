#!/usr/bin/env bash
# Builds Vesmire, installs it for this user and renders a demo through it.
#   ./run.sh              install what is missing, build, install the plug-in, the Standalone
#                         app and the tools (as the tarball's install.sh does), render the demo
#   ./run.sh --windows    cross-build the Windows x64 bundle into dist/windows/Vesmire.vst3
#   ./run.sh --bench      time the built plug-in against the plain chorus and the framework's
#   ./run.sh --package    make the Windows setup program, the Debian package, the archives
#                         and their checksums in dist/
#   ./run.sh --uninstall  remove what ./run.sh installed, and the folders it made
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

case ${1:-} in
    "")
        scripts/install-deps.sh build
        scripts/build.sh release vesmire_product
        scripts/install-plugin.sh
        scripts/render-demo.sh
        ;;
    --windows)
        scripts/build-windows.sh
        ;;
    --bench)
        scripts/install-deps.sh build test bench
        scripts/build.sh release vesmire_bundle_bench vesmire_cost_probe vesmire_memory_report -- -DVESMIRE_BUILD_BENCH=ON
        scripts/run-bench.sh
        build/release/bench/vesmire_memory_report
        ;;
    --package)
        scripts/package.sh
        ;;
    --uninstall)
        scripts/install-plugin.sh --uninstall
        ;;
    --help | -h)
        sed -n '2,/^set/p' "$0" | sed -e '/^set/d' -e 's/^# \{0,1\}//'
        ;;
    *)
        echo "usage: ./run.sh [--windows | --bench | --package | --uninstall | --help]" >&2
        exit 2
        ;;
esac
