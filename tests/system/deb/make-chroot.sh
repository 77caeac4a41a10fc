#!/usr/bin/env bash
# tests/system/deb/make-chroot.sh
# Prints the path of a folder that holds a fresh Debian 12 system in which
# the project was never installed, with what building a host needs (g++,
# cmake, pkg-config, the Qt 5 and Qt 6 development packages) and what the
# QML and Python modules and their hosts need at run time (Qt 6's QML
# modules and qml tool, PyQt5, PyQt6), so that installing the packages
# fetches nothing. It is made once, by mmdebstrap from Debian's archive
# through this machine's own apt sources, into the user's cache
# (ZU_DEB_CHROOT_CACHE, default
# ${XDG_CACHE_HOME:-$HOME/.cache}/zucpuinfo/debian12-chroot), under a lock
# and with a stamp that marks it complete; later calls print the cached one.
set -euo pipefail
case "${1:-}" in -h|--help) sed -n '2,12s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
fail() { echo "make-chroot.sh: $*" >&2; exit 1; }

CACHE=${ZU_DEB_CHROOT_CACHE:-${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/zucpuinfo/debian12-chroot}
# A new list of packages makes a new system.
PACKAGES="ca-certificates g++ make cmake pkg-config qtbase5-dev qt6-base-dev libgl-dev \
qml-qt6 qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtqml-workerscript \
qml6-module-qtquick-window python3-pyqt5 python3-pyqt6"
KEY=$(echo "$PACKAGES" | sha256sum | cut -c1-12)
SYSTEM="$CACHE/bookworm-$KEY"
STAMP="$SYSTEM.done"
LOCK_TIMEOUT=${ZU_DEB_CHROOT_LOCK_TIMEOUT:-3600}

[ -f "$STAMP" ] && [ -d "$SYSTEM" ] && { echo "$SYSTEM"; exit 0; }

[ "$(id -u)" -eq 0 ] || fail "making the Debian 12 system needs root (mmdebstrap); run as root"
for tool in mmdebstrap flock sha256sum; do
    command -v "$tool" >/dev/null || fail "$tool is missing (apt-get install mmdebstrap util-linux coreutils)"
done
# This machine's apt sources: the same archive, the same suites.
SOURCES=""
for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list; do
    [ -f "$f" ] && grep -qs 'bookworm' "$f" && grep -qsv '^#' "$f" && { SOURCES=$f; break; }
done
[ -n "$SOURCES" ] || fail "no apt source for Debian 12 (bookworm) in /etc/apt; add one and run again"

mkdir -p "$CACHE" || fail "cannot make $CACHE"
exec 9>"$CACHE/lock"
if ! flock -n 9; then
    echo "make-chroot.sh: another run is making the Debian 12 system; waiting for it" >&2
    flock -w "$LOCK_TIMEOUT" 9 || fail "the other run did not finish within ${LOCK_TIMEOUT}s; run again once it has"
fi
[ -f "$STAMP" ] && [ -d "$SYSTEM" ] && { echo "$SYSTEM"; exit 0; }

echo "make-chroot.sh: making the Debian 12 system (once) from $SOURCES into $SYSTEM" >&2
rm -rf "$SYSTEM" "$SYSTEM.part"
mmdebstrap --quiet --variant=apt --format=directory --include="${PACKAGES// /,}" \
    bookworm "$SYSTEM.part" "$SOURCES" > "$CACHE/mmdebstrap.log" 2>&1 \
    || { tail -20 "$CACHE/mmdebstrap.log" >&2; fail "mmdebstrap failed (the end of $CACHE/mmdebstrap.log above); check the apt sources and run again"; }
mv "$SYSTEM.part" "$SYSTEM"
touch "$STAMP"
echo "$SYSTEM"
