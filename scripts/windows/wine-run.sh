#!/usr/bin/env bash
# scripts/windows/wine-run.sh --arch <i686|x86_64> --wineprefix <dir> [--qt <prefix>] [--] <program.exe> [args...]
#
# Runs a cross-built Windows program under wine and exits with its status.
# The mingw-w64 toolchain files make this ctest's emulator, so that a
# Windows build's add_test() programs run as they are.
#
# - The wine prefix <dir> (ZU_WINEPREFIX overrides it) is made on first use,
#   under a lock, so that tests started side by side share one; a prefix
#   whose first start did not finish is made again.
# - With --qt, the loader finds the Qt DLLs (Qt 5 or Qt 6, and the
#   compiler's runtime DLLs kept with them) in <prefix>/bin; Qt finds its
#   plugins from there.
# - wine hands QT_* variables to Windows programs only when spelled WINEQT_*:
#   each QT_* variable set here is passed on under that name, so a test's
#   ENVIRONMENT QT_QPA_PLATFORM=offscreen reaches Qt as it does on Linux.
# - QtTest writes to the debugger output under wine unless told to use
#   stderr (QT_FORCE_STDERR_LOGGING=1); the offscreen plugin looks for fonts
#   beside the program unless QT_QPA_FONTDIR points at wine's fonts. Both
#   are set unless the caller sets them.
# - TMPDIR, when set (the tests give each run a folder of its own), becomes
#   the program's TEMP and TMP, so that programs run side by side do not
#   share a temporary folder; without it they are C:\windows\temp. wine
#   takes them only as WINETEMP and WINETMP, and only when the registry sets
#   none: the prefix is made without those registry values.
# - wine reaches a display only through DISPLAY: the windows platform plugin
#   needs one (Xvfb), the offscreen one does not.
set -euo pipefail

fail() { printf 'wine-run: %s\n' "$*" >&2; exit 125; }
usage() { echo "usage: $0 --arch <i686|x86_64> --wineprefix <dir> [--qt <prefix>] [--] <program.exe> [args...]" >&2; exit 125; }

ARCH="" PREFIX_DIR="" QT_PREFIX=""
while [ $# -gt 0 ]; do
    case "$1" in
        --arch) ARCH=${2:-}; shift 2 || usage ;;
        --wineprefix) PREFIX_DIR=${2:-}; shift 2 || usage ;;
        --qt) QT_PREFIX=${2:-}; shift 2 || usage ;;
        --) shift; break ;;
        -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] || usage
case "$ARCH" in
    i686) export WINEARCH=win32 ;;
    x86_64) export WINEARCH=win64 ;;
    *) usage ;;
esac
PREFIX_DIR=${ZU_WINEPREFIX:-$PREFIX_DIR}
[ -n "$PREFIX_DIR" ] || usage
command -v wine >/dev/null && command -v wineserver >/dev/null \
    || fail "wine is not installed (apt-get install wine wine32:i386 wine64)"

export WINEPREFIX=$PREFIX_DIR
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko install prompts, no desktop integration.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
# wine links the prefix's user folders to $HOME; give it one it can use.
if [ -z "${HOME:-}" ] || [ ! -d "$HOME" ] || [ ! -w "$HOME" ]; then
    export HOME="$PREFIX_DIR.home"
    mkdir -p "$HOME"
fi

# wine's drive Z: is the Unix root.
to_windows_path() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

# --- The prefix, made once ------------------------------------------------

# Named for how the prefix is made (here: without TEMP and TMP in the
# registry), so that a prefix made another way is made again.
BOOTED_MARK=$WINEPREFIX/.zu-ready-notemp-$WINEARCH
if [ ! -f "$BOOTED_MARK" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 8>"$WINEPREFIX.lock"
    flock 8
    if [ ! -f "$BOOTED_MARK" ]; then
        rm -rf "$WINEPREFIX"
        boot_log=$WINEPREFIX.boot.log
        if ! (unset DISPLAY WAYLAND_DISPLAY; timeout "${ZU_WINE_TIMEOUT:-300}" wineboot --init) >"$boot_log" 2>&1 \
            || ! timeout "${ZU_WINE_TIMEOUT:-300}" wineserver -w; then
            wineserver -k 2>/dev/null || true
            tail -n 20 "$boot_log" >&2
            fail "wineboot could not set up the wine prefix $WINEPREFIX (log: $boot_log)"
        fi
        # TEMP and TMP from the registry would override the ones given to
        # each program (below).
        printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Environment]' '"TEMP"=-' '"TMP"=-' '' \
            '[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Session Manager\Environment]' \
            '"TEMP"=-' '"TMP"=-' >"$WINEPREFIX.temp.reg"
        if ! (unset DISPLAY WAYLAND_DISPLAY; wine regedit /S "$(to_windows_path "$WINEPREFIX.temp.reg")") >>"$boot_log" 2>&1 \
            || ! timeout "${ZU_WINE_TIMEOUT:-300}" wineserver -w; then
            fail "could not take TEMP and TMP out of the registry of $WINEPREFIX (log: $boot_log)"
        fi
        rm -f "$WINEPREFIX.temp.reg"
        touch "$BOOTED_MARK"
    fi
    exec 8>&-
fi

# --- The program's environment -------------------------------------------

if [ -n "$QT_PREFIX" ]; then
    [ -f "$QT_PREFIX/bin/Qt5Core.dll" ] || [ -f "$QT_PREFIX/bin/Qt6Core.dll" ] \
        || fail "no Qt for Windows in $QT_PREFIX (neither bin/Qt5Core.dll nor bin/Qt6Core.dll)"
    export WINEPATH="$(to_windows_path "$QT_PREFIX/bin")${WINEPATH:+;$WINEPATH}"
fi
: "${QT_FORCE_STDERR_LOGGING:=1}"
export QT_FORCE_STDERR_LOGGING
if [ -z "${QT_QPA_FONTDIR:-}" ] && [ -d /usr/share/wine/fonts ]; then
    export QT_QPA_FONTDIR
    QT_QPA_FONTDIR=$(to_windows_path /usr/share/wine/fonts)
fi
if [ -n "${TMPDIR:-}" ] && [ -d "$TMPDIR" ]; then
    windows_temp=$(to_windows_path "$(cd "$TMPDIR" && pwd)")
else
    windows_temp='C:\windows\temp'
fi
export WINETEMP=${WINETEMP:-$windows_temp} WINETMP=${WINETMP:-$windows_temp}
for name in $(compgen -e); do
    case "$name" in
        QT_*) export "WINE$name=${!name}" ;;
    esac
done

exec wine "$@"
