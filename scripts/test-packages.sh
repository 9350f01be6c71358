#!/usr/bin/env bash
# Checks the release files scripts/package.sh made in dist/, then installs, uses and removes the
# Linux tarball (its INSTALL.txt followed in a fresh home), the Debian package (on this machine
# when run as root) and the Windows setup program (under Wine, in a fresh prefix of its own).
# Work folders: build/packaging/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
echo "test-packages: the release files, the tarball, the Debian package and the Windows setup program"
"$root/scripts/install-deps.sh" package test windows

/usr/bin/python3 "$root/tests/tools/check_packages.py" "$root/dist" "$(cat "$root/build/release/vesmire-version.txt")"
"$root/tests/packaging/tarball-test.sh" "$root" "$root/build/packaging/tarball"
"$root/tests/packaging/deb-test.sh" "$root" "$root/build/packaging/deb"
"$root/tests/packaging/windows-setup-test.sh" "$root" "$root/build/packaging/windows-setup"
