#!/usr/bin/env bash
# Builds Vesmire, installs it for this user and renders a demo through it.
#   ./run.sh              install what is missing, build, install the plug-in, render the demo
#   ./run.sh --uninstall  remove what ./run.sh installed
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

case ${1:-} in
    "")
        scripts/install-deps.sh build
        scripts/build.sh release
        scripts/install-plugin.sh
        scripts/render-demo.sh
        ;;
    --uninstall)
        scripts/install-plugin.sh --uninstall
        ;;
    --help | -h)
        sed -n '2,/^set/p' "$0" | sed -e '/^set/d' -e 's/^# \{0,1\}//'
        ;;
    *)
        echo "usage: ./run.sh [--uninstall | --help]" >&2
        exit 2
        ;;
esac
