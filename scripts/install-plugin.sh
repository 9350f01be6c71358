#!/usr/bin/env bash
# Installs the built plug-in formats, the Standalone app, the tools and the factory presets for
# this user, or removes exactly what an earlier install put in place. It is the Linux tarball's
# own install.sh (packaging/linux/install.sh), run on the build's products laid out as the
# tarball holds them; the places are listed there and in the README.
# Usage: scripts/install-plugin.sh [--uninstall]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ ${1:-} == --uninstall ]]; then
    exec "$root/packaging/linux/install.sh" --uninstall
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
"$root/scripts/stage-linux.sh" "$stage/Vesmire" >/dev/null
"$stage/Vesmire/install.sh"
