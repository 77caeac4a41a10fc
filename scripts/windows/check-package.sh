#!/usr/bin/env bash
# scripts/windows/check-package.sh <i686|x86_64> <zip>
#
# Checks the zip that cpack -G ZIP makes in a Windows build: unpacked into
# a clean folder, with nothing but what the zip holds on the loader's path
# (no Qt prefix), zucpuload.exe prints a sample and the demo starts its
# panel under wine with the offscreen plugin. Exits 0 when both ran. The
# wine prefix is one of its own, or ZU_WINEPREFIX's when set (./run test
# shares one among its wine steps; a prefix holds none of our files).
set -euo pipefail

fail() { printf 'check-package: %s\n' "$*" >&2; exit 1; }
case "${1:-}" in
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
esac
[ $# -eq 2 ] || { echo "usage: $0 <i686|x86_64> <zip>" >&2; exit 2; }
ARCH=$1 ZIP=$2
case "$ARCH" in i686|x86_64) ;; *) fail "unknown architecture '$ARCH' (i686 or x86_64)" ;; esac
[ -f "$ZIP" ] || fail "no zip at $ZIP: make it first (cpack -G ZIP in the Windows build folder)"
ZIP=$(cd "$(dirname "$ZIP")" && pwd)/$(basename "$ZIP")
command -v unzip >/dev/null || fail "unzip is missing; install it (apt-get install unzip) and run again"
HERE=$(cd "$(dirname "$0")" && pwd)
step() { printf '[check-package %s] %s\n' "$ARCH" "$*" >&2; }

NAME=$(basename "$ZIP" .zip)
CHECK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-package-check.XXXXXX")
WINE_PREFIX=${ZU_WINEPREFIX:-$CHECK/wine}
cleanup() {
    WINEPREFIX="$WINE_PREFIX" timeout 60 wineserver -k 2>/dev/null || true
    rm -rf "$CHECK"
}
trap cleanup EXIT
mkdir -p "$CHECK/tmp"

step "Unpacking $(basename "$ZIP") into a clean folder and running its programs under wine"
(cd "$CHECK" && unzip -q "$ZIP") || fail "could not unpack $ZIP"
BIN="$CHECK/$NAME/bin"
[ -d "$BIN" ] || fail "$ZIP holds no $NAME/bin folder"
run() { TMPDIR="$CHECK/tmp" "$HERE/wine-run.sh" --arch "$ARCH" --wineprefix "$WINE_PREFIX" -- "$@"; }
LINE=$(run "$BIN/zucpuload.exe" --count 1 --interval-ms 200 2>"$CHECK/err") \
    || { cat "$CHECK/err" >&2; fail "zucpuload.exe from the zip failed under wine"; }
printf '%s\n' "$LINE" | grep -q '^CPU:' || fail "zucpuload.exe from the zip printed no sample: $LINE"
QT_QPA_PLATFORM=offscreen run "$BIN/zucpuinfo-demo.exe" --quit-after 2 >"$CHECK/demo" 2>"$CHECK/err" \
    || { cat "$CHECK/err" >&2; fail "zucpuinfo-demo.exe from the zip failed under wine"; }
grep -q '^ready ' "$CHECK/demo" || { cat "$CHECK/demo" "$CHECK/err" >&2; fail "zucpuinfo-demo.exe from the zip did not start its panel"; }
step "zucpuload.exe and the demo run from the unpacked zip"
