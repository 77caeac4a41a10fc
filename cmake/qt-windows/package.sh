#!/usr/bin/env bash
# cmake/qt-windows/package.sh <i686|x86_64> <windows build dir> <Qt prefix> <output dir>
#
# Makes the zip a Windows user unpacks and runs: the component as
# `cmake --install` lays it out (the DLL and its import library, zufc0,
# the public headers, the CMake and pkg-config files, the translations,
# zucpuload.exe), the demo, and the Qt and compiler runtime DLLs and the
# platform plugins they need, all in bin/ beside the programs. Then it
# checks the zip: unpacked into a clean folder, zucpuload.exe prints a
# sample and the demo runs under wine with nothing but what the zip holds.
# Prints the zip's path.
set -euo pipefail

fail() { printf 'package: %s\n' "$*" >&2; exit 1; }
step() { printf '[package %s] %s\n' "$ARCH" "$*" >&2; }

[ $# -eq 4 ] || { echo "usage: $0 <i686|x86_64> <windows build dir> <Qt prefix> <output dir>" >&2; exit 2; }
ARCH=$1 BUILD=$2 QT=$3 OUT=$4
case "$ARCH" in i686|x86_64) ;; *) fail "unknown architecture '$ARCH' (i686 or x86_64)" ;; esac
[ -f "$BUILD/bin/zucpuinfo.dll" ] || fail "no zucpuinfo.dll in $BUILD/bin: build the Windows $ARCH project first"
[ -f "$QT/bin/Qt5Core.dll" ] || fail "no Qt for Windows in $QT"
command -v zip >/dev/null || fail "zip is missing; install it (apt-get install zip) and run again"
HERE=$(cd "$(dirname "$0")" && pwd)

VERSION=$(sed -n 's/^project(ZuCpuInfo VERSION \([0-9.]*\).*/\1/p' "$HERE/../../CMakeLists.txt")
NAME="zucpuinfo-${VERSION:-0}-windows-$ARCH"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
STAGE="$WORK/$NAME"

step "Installing the component into $NAME"
cmake --install "$BUILD" --prefix "$STAGE" >/dev/null || fail "cmake --install of $BUILD failed"
cp "$BUILD/bin/zucpuinfo-demo.exe" "$STAGE/bin/"

step "Adding the Qt and runtime DLLs and the platform plugins"
for dll in Qt5Core.dll Qt5Gui.dll Qt5Widgets.dll libstdc++-6.dll libwinpthread-1.dll; do
    cp "$QT/bin/$dll" "$STAGE/bin/" || fail "$dll is missing from $QT/bin"
done
cp "$QT"/bin/libgcc_s_*.dll "$STAGE/bin/" || fail "the compiler's libgcc DLL is missing from $QT/bin"
# Qt looks for its plugins in platforms/ beside the program.
mkdir -p "$STAGE/bin/platforms"
for plugin in qwindows.dll qoffscreen.dll qminimal.dll; do
    cp "$QT/plugins/platforms/$plugin" "$STAGE/bin/platforms/" || fail "$plugin is missing from $QT/plugins/platforms"
done

mkdir -p "$OUT"
ZIP="$(cd "$OUT" && pwd)/$NAME.zip"
rm -f "$ZIP"
(cd "$WORK" && zip -qr "$ZIP" "$NAME") || fail "could not write $ZIP"
step "Made $ZIP ($(du -h "$ZIP" | cut -f1))"

# The check: a clean folder, the zip's contents only (no Qt on the loader's
# path), a wine prefix of its own.
step "Unpacking into a clean folder and running its programs under wine"
CHECK="$WORK/check"
mkdir -p "$CHECK/tmp"
(cd "$CHECK" && unzip -q "$ZIP") || fail "could not unpack $ZIP"
BIN="$CHECK/$NAME/bin"
run() { TMPDIR="$CHECK/tmp" "$HERE/wine-run.sh" --arch "$ARCH" --wineprefix "$CHECK/wine" -- "$@"; }
LINE=$(run "$BIN/zucpuload.exe" --count 1 --interval-ms 200 2>"$CHECK/err") \
    || { cat "$CHECK/err" >&2; fail "zucpuload.exe from the zip failed under wine"; }
printf '%s\n' "$LINE" | grep -q '^CPU:' || fail "zucpuload.exe from the zip printed no sample: $LINE"
QT_QPA_PLATFORM=offscreen run "$BIN/zucpuinfo-demo.exe" --quit-after 2 >"$CHECK/demo" 2>"$CHECK/err" \
    || { cat "$CHECK/err" >&2; fail "zucpuinfo-demo.exe from the zip failed under wine"; }
grep -q '^ready ' "$CHECK/demo" || { cat "$CHECK/demo" "$CHECK/err" >&2; fail "zucpuinfo-demo.exe from the zip did not start its panel"; }
step "zucpuload.exe and the demo run from the unpacked zip"
printf '%s\n' "$ZIP"
