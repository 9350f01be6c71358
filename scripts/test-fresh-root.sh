#!/usr/bin/env bash
# Follows the README's first command on a fresh Debian 12 system: makes a Debian root that holds
# nothing but apt and git (mmdebstrap), clones the commit into it and runs ./run.sh there as root
# with a clean environment; checks that it installed the plug-in, the Standalone app and the tools
# where the README's install table says and rendered the demo; then has ./test.sh install what the
# suite needs and configure its build tree there. The root is removed afterwards, whatever happens.
# Usage: scripts/test-fresh-root.sh [COMMIT]   (default: HEAD; the root lives in /var/tmp meanwhile)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
commit=$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")
started=$SECONDS

say() { echo "fresh-root: $*"; }
die() { say "FAIL: $*" >&2; exit 1; }
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }
# cpu_now: the processor time this script's finished child processes took, in whole seconds,
# so a step's cost shows however busy the machine is. In this shell: a subshell has its own.
read_cpu() {
    times >"$work/times"
    cpu_now=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$work/times")
}

[[ $(id -u) == 0 ]] || die "run it as root: it makes a root file system and mounts into it"
"$root/scripts/install-deps.sh" fresh-root

work=$(mktemp -d /var/tmp/vesmire-fresh-root.XXXXXX)
target=$work/root

# Whatever the run left: processes inside the root, then the mounts, innermost first, then the
# files; --one-file-system keeps rm out of anything still mounted (the bound /dev above all).
cleanup() {
    local proc mount
    for proc in /proc/[0-9]*; do
        if [[ $(readlink "$proc/root" 2>/dev/null) == "$target"* ]]; then
            kill -9 "${proc#/proc/}" 2>/dev/null || true
        fi
    done
    while read -r mount; do
        umount --lazy "$mount" || say "could not unmount $mount"
    done < <(awk -v under="$target/" 'index($2, under) == 1 { print $2 }' /proc/self/mounts | sort -r)
    rm -rf --one-file-system "$work" || say "could not remove all of $work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The archive as this machine's apt reaches it, with its updates and security suites.
sources=()
for list in /etc/apt/sources.list /etc/apt/sources.list.d/debian.sources; do
    [[ -s $list ]] && sources+=("$list")
done
((${#sources[@]})) || die "no Debian sources in /etc/apt/sources.list or /etc/apt/sources.list.d/debian.sources"

step=$SECONDS
say "making a Debian 12 root with apt and git only ($target)"
mmdebstrap --quiet --variant=apt --include=ca-certificates,git bookworm "$target" "${sources[@]}" ||
    die "mmdebstrap could not make the root"
mmdebstrap_time=$((SECONDS - step))

mount -t proc proc "$target/proc"
mount -t sysfs sysfs "$target/sys"
mount --bind /dev "$target/dev"
mount --bind /dev/pts "$target/dev/pts"
mount -t tmpfs tmpfs "$target/dev/shm"

git clone --quiet --no-local --no-checkout "$root" "$target/root/vesmire"
git -C "$target/root/vesmire" checkout --quiet --detach "$commit"
say "cloned $(git -C "$target/root/vesmire" log -1 --format='%h %s')"

# in_root COMMAND: as root logs in and runs it in the clone, with nothing of this environment.
in_root() {
    chroot "$target" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -lc "cd ~/vesmire && $1"
}

step=$SECONDS
read_cpu
cpu=$cpu_now
say "./run.sh, as the README says"
status=0
in_root ./run.sh 2>&1 | tee "$work/run.log" | sed "s/^/fresh-root: | /" || status=${PIPESTATUS[0]}
run_time=$((SECONDS - step))
((status == 0)) || die "./run.sh exited with $status after $(minutes $run_time)"
read_cpu
say "./run.sh took $(minutes $run_time), $(minutes $((cpu_now - cpu))) of processor time"

/usr/bin/python3 "$root/scripts/check_user_install.py" "$target/root/vesmire/README.md" "$target/root" |
    sed "s/^/fresh-root: /" || die "./run.sh did not install everything the README's install table lists"
demo=$target/root/vesmire/out/demo-chorus.wav
[[ -s $demo ]] || die "./run.sh rendered no demo (out/demo-chorus.wav)"
grep -q "^wrote out/demo-chorus.wav" "$work/run.log" || die "./run.sh did not say what it rendered"
say "the demo: $(grep "^wrote out/demo-chorus.wav" "$work/run.log")"

step=$SECONDS
say "./test.sh --configure-only: what the suite needs, and its build tree configured"
status=0
in_root "./test.sh --configure-only" 2>&1 | sed "s/^/fresh-root: | /" || status=${PIPESTATUS[0]}
configure_time=$((SECONDS - step))
((status == 0)) || die "./test.sh could not install what the suite needs or configure its tree (exit $status)"

say "passed: the root made in $(minutes $mmdebstrap_time), ./run.sh in $(minutes $run_time)," \
    "the suite's packages and tree in $(minutes $configure_time); $(minutes $((SECONDS - started))) in all"
