# Sourced by a test script before it does anything: runs the script again, with the same
# arguments, under scripts/with-desktop.sh, on a virtual display of its own with a window
# manager, unless it already runs on one.
if [[ -z ${VESMIRE_OWN_DISPLAY:-} ]]; then
    VESMIRE_OWN_DISPLAY=1 exec env -u VESMIRE_DESKTOP "$(dirname "${BASH_SOURCE[0]}")/../../scripts/with-desktop.sh" "$0" "$@"
fi
