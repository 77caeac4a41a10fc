#!/usr/bin/env bash
# tests/win32/run-under-wine.sh <build-dir>
# Runs the cross-built Windows tests (the platform backend, the log file
# layer, the demo's thread pinning, the processor groups) under wine, in a
# private wine prefix kept inside the build directory (made on first use),
# and exits with status 0 only when every test program passed.
set -euo pipefail

step() { printf '[win32] %s\n' "$*"; }
fail() { printf '[win32] error: %s\n' "$*" >&2; exit 1; }

[ $# -eq 1 ] || { echo "usage: $0 <build-dir>" >&2; exit 2; }
BUILD_DIR=$(cd "$1" 2>/dev/null && pwd) || fail "no build directory at $1; build tests/win32 first"
TEST_EXES=("$BUILD_DIR/tst_zuplatformwin32.exe" "$BUILD_DIR/tst_zulogfilewin32.exe"
           "$BUILD_DIR/tst_threadaffinitywin32.exe" "$BUILD_DIR/tst_processorgroupswin32.exe")
for exe in "${TEST_EXES[@]}"; do
    [ -f "$exe" ] || fail "$exe is missing; build tests/win32 first"
done
command -v wine >/dev/null || fail "wine is not installed (apt-get install wine wine32:i386)"
command -v wineserver >/dev/null || fail "wineserver is not installed (apt-get install wine)"

# Generous: the first start of a fresh prefix can take minutes on a slow machine.
TIMEOUT=${ZU_WINE_TIMEOUT:-300}

export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko install prompts, no desktop integration.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Console program only: keep wine away from any display.
unset DISPLAY WAYLAND_DISPLAY
# wine maps Windows file names to Unix ones in the locale's encoding; the
# test uses names outside ASCII, so ask for UTF-8 where the locale is not.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ] && locale -a 2>/dev/null | grep -qix 'c\.utf-\?8'; then
    export LC_ALL=C.UTF-8
fi
# wine links the prefix's user folders to $HOME; give it one it can use
# (CI runners as root sometimes have none).
if [ -z "${HOME:-}" ] || [ ! -d "$HOME" ] || [ ! -w "$HOME" ]; then
    export HOME="$BUILD_DIR/wine-home"
    mkdir -p "$HOME"
fi

# Waits for this prefix's wineserver to exit, so that nothing of it
# outlives the step that started it.
wait_for_wineserver() {
    timeout "$TIMEOUT" wineserver -w || step "wineserver did not finish within ${TIMEOUT}s (ignored)"
}

BOOTED_MARK="$WINEPREFIX/.zuplatform-booted"
if [ ! -f "$BOOTED_MARK" ]; then
    # An earlier first start that did not finish leaves a prefix that
    # cannot be trusted: start over.
    rm -rf "$WINEPREFIX"
    step "Creating the wine prefix $WINEPREFIX (first use; this can take a while)"
    BOOT_LOG="$BUILD_DIR/wineboot.log"
    started=$SECONDS
    if ! timeout "$TIMEOUT" wineboot --init >"$BOOT_LOG" 2>&1; then
        wineserver -k 2>/dev/null || true
        cat "$BOOT_LOG" >&2
        fail "wineboot did not set up the prefix within ${TIMEOUT}s (log: $BOOT_LOG)"
    fi
    wait_for_wineserver
    touch "$BOOTED_MARK"
    step "Wine prefix ready after $((SECONDS - started))s"
fi

# Runs one test program and prints its verdict; returns its status.
run_test() {
    local exe=$1 name status=0
    name=$(basename "$exe")
    step "Running $name under $(wine --version 2>/dev/null || echo wine)"
    # Run from the program's folder so that the loader finds the DLL there.
    (cd "$BUILD_DIR" && timeout "$TIMEOUT" wine "$exe") || status=$?
    # A program stopped by the timeout may leave Windows processes behind.
    [ "$status" -ne 124 ] || wineserver -k 2>/dev/null || true
    wait_for_wineserver
    case $status in
        0)   step "$name passed" ;;
        124) step "$name did not finish within ${TIMEOUT}s" ;;
        *)   step "$name failed (exit status $status)" ;;
    esac
    return "$status"
}

overall=0
for exe in "${TEST_EXES[@]}"; do
    status=0
    run_test "$exe" || status=$?
    [ "$status" -eq 0 ] || overall=$status
done
exit "$overall"
