#!/usr/bin/env bash
# tests/system/deb/chroot-test.sh DEB_DIR WORK_DIR
# Installs the packages of DEB_DIR (apt-get install ./*.deb) into a fresh
# Debian 12 system (make-chroot.sh makes and caches it, read-only here:
# WORK_DIR/root shows it through an overlay whose changes go to
# WORK_DIR/upper), builds there the install test's host against /usr with
# find_package and with pkg-config for Qt 5 and Qt 6 and runs it offscreen,
# runs zucpuload, a QML host of the QML module (quick-host.qml) and a
# Python host for each PyQt (python-host.py), purges the packages and
# checks that none of their files is left (in-chroot.sh). Runs in a mount
# namespace of its own, so that the overlay, /proc and /dev are unmounted
# whatever happens.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
case "${1:-}" in -h|--help) sed -n '2,12s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
fail() { echo "chroot-test.sh: $*" >&2; exit 1; }
[ $# -eq 2 ] || { echo "usage: tests/system/deb/chroot-test.sh DEB_DIR WORK_DIR" >&2; exit 2; }
debs=$1 work=$2
ls "$debs"/*.deb >/dev/null 2>&1 || fail "no .deb files in $debs (./run deb makes them)"
[ "$(id -u)" -eq 0 ] || fail "the chroot needs root; run as root"
command -v unshare >/dev/null || fail "unshare is missing (apt-get install util-linux)"

system=$("$HERE/make-chroot.sh") || fail "no Debian 12 system (see above)"
mkdir -p "$work" && work=$(cd "$work" && pwd) || fail "cannot make $work"
root="$work/root" upper="$work/upper"
rm -rf "$root" "$upper" "$work/overlay-work" && mkdir -p "$root" "$upper/zu/debs" "$upper/etc" "$work/overlay-work" \
    || fail "cannot make the folders in $work"
# The packages, without their debug symbols, and the host's sources.
for d in "$debs"/*.deb; do
    case "$d" in *-dbgsym_*) ;; *) cp "$d" "$upper/zu/debs/" ;; esac
done
cp -r "$HERE/../install/host" "$upper/zu/host"
cp "$HERE/in-chroot.sh" "$HERE/quick-host.qml" "$HERE/python-host.py" "$upper/zu/"
# apt reaches the archive as this machine does, should a dependency be newer.
cp -L /etc/resolv.conf "$upper/etc/resolv.conf" 2>/dev/null || true
unshare --mount --propagation private -- /bin/sh -c '
    mount -t overlay overlay -o "lowerdir=$2,upperdir=$3,workdir=$4" "$1" \
        && mount -t proc proc "$1/proc" && mount --rbind /dev "$1/dev" && mount -t tmpfs tmpfs "$1/dev/shm" \
        && exec chroot "$1" /bin/sh -c "cd /zu && ./in-chroot.sh"' sh "$root" "$system" "$upper" "$work/overlay-work" \
    || fail "the packages failed in the Debian 12 system (above); what they changed is left in $upper"
rm -rf "$root" "$upper" "$work/overlay-work"
