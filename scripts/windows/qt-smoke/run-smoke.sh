#!/usr/bin/env bash
# scripts/windows/qt-smoke/run-smoke.sh [--no-display] [--qt 5|6] <i686|x86_64> [build-dir]
#
# Makes (or reuses) the Qt for Windows of scripts/windows/build-qtbase.sh
# for the Qt major (default 5) and architecture, cross-builds this smoke
# project against it (build-dir, default <repo>/build-winqt-smoke-<arch>,
# or build-winqt-smoke-qt6-<arch> for Qt 6) and runs its tests under wine:
# with the offscreen plugin, then with the windows plugin under a private
# Xvfb (left out with --no-display or when Xvfb is missing, which is said).
# Exits 0 only when every test that ran passed.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
TAG="[winqt-smoke]"
step() { printf '%s %s\n' "$TAG" "$*"; }
fail() { printf '%s error: %s\n' "$TAG" "$*" >&2; exit 1; }
usage() { echo "usage: $0 [--no-display] [--qt 5|6] <i686|x86_64> [build-dir]" >&2; exit 2; }

DISPLAY_TESTS=1 QT_MAJOR=5
while [ $# -gt 0 ]; do
    case "$1" in
        --no-display) DISPLAY_TESTS=0; shift ;;
        --qt) QT_MAJOR=${2:-}; shift 2 || usage ;;
        -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] && [ $# -le 2 ] || usage
ARCH=$1
case "$ARCH" in i686|x86_64) ;; *) usage ;; esac
case "$QT_MAJOR" in
    5) NAME=$ARCH ;;
    6) NAME=qt6-$ARCH ;;
    *) usage ;;
esac
BUILD=${2:-$ROOT/build-winqt-smoke-$NAME}
TAG="[winqt-smoke $NAME]"
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# wine-run.sh takes ZU_WINEPREFIX over the build folder's own prefix.
WINE_PREFIX=${ZU_WINEPREFIX:-$BUILD/wineprefix}

QT_PREFIX=$("$ROOT/scripts/windows/build-qtbase.sh" --qt "$QT_MAJOR" "$ARCH") || fail "no Qt $QT_MAJOR for Windows $ARCH (see above)"

step "Configuring in $BUILD against $QT_PREFIX"
mkdir -p "$BUILD"
cmake -S "$ROOT/scripts/windows/qt-smoke" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-$ARCH.cmake" -DZU_QT_WINDOWS_PREFIX="$QT_PREFIX" >"$BUILD/configure.log" 2>&1 \
    || { cat "$BUILD/configure.log" >&2; fail "cmake configuration failed (above)"; }
step "Building"
cmake --build "$BUILD" -j "$JOBS" || fail "the smoke build failed (see the compiler output above)"

XVFB_PID=""
cleanup() {
    local status=$?
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
    # Nothing of this prefix's wine outlives the run.
    WINEPREFIX="$WINE_PREFIX" timeout 60 wineserver -k 2>/dev/null || true
    exit "$status"
}
trap cleanup EXIT

step "Running the tests with the offscreen plugin under $(wine --version)"
(unset DISPLAY WAYLAND_DISPLAY; cd "$BUILD" && ctest --output-on-failure --no-tests=error -L offscreen -j "$JOBS") \
    || fail "tests with the offscreen plugin failed (above)"
# The next wine session starts with the display: this one must be over.
WINEPREFIX="$WINE_PREFIX" timeout 60 wineserver -w 2>/dev/null || true

if [ "$DISPLAY_TESTS" -eq 0 ]; then
    step "Tests with the windows plugin left out (--no-display)"
elif ! command -v Xvfb >/dev/null; then
    step "Tests with the windows plugin left out: Xvfb is missing (apt-get install xvfb)"
else
    : >"$BUILD/xvfb.display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$BUILD/xvfb.display" >"$BUILD/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
        grep -q '[0-9]' "$BUILD/xvfb.display" && break
        kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start (log: $BUILD/xvfb.log)"
        sleep 0.1
    done
    grep -q '[0-9]' "$BUILD/xvfb.display" || fail "Xvfb gave no display number within 10 s (log: $BUILD/xvfb.log)"
    step "Running the tests with the windows plugin on Xvfb :$(head -n 1 "$BUILD/xvfb.display")"
    (export DISPLAY=":$(head -n 1 "$BUILD/xvfb.display")"; unset WAYLAND_DISPLAY
     cd "$BUILD" && ctest --output-on-failure --no-tests=error -L display -j "$JOBS") \
        || fail "tests with the windows plugin failed (above)"
fi
step "All smoke tests passed"
