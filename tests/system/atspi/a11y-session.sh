#!/usr/bin/env bash
# tests/system/atspi/a11y-session.sh <command> [arguments...]
#
# Runs the command the way a screen reader's desktop would run a Qt
# program: in an X server of its own (Xvfb), with a D-Bus session bus, the
# accessibility bus of at-spi2-core, the bus's address on the X root window
# and Qt's AT-SPI bridge switched on. The command sees DISPLAY,
# DBUS_SESSION_BUS_ADDRESS, QT_QPA_PLATFORM=xcb and
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1; its exit code is the script's.
#
# The order matters: Qt 5.15 joins the accessibility bus only if the bus
# address is on the root window before the program starts, so the script
# starts at-spi-bus-launcher, waits until org.a11y.Bus has an owner, asks
# it for the address and sets AT_SPI_BUS on the root window first. Xvfb
# runs with -noreset, or the property would vanish with the last client.
#
# Every process started here is stopped by its id; every wait polls
# against a deadline (ZU_A11Y_DEADLINE seconds, 60 by default). Exit 77
# (skipped) when a tool is missing.
#
# With ZU_A11Y_DISPLAY=wayland the session is a Wayland one instead: a
# headless sway (tests/system/e2e/wayland/sway.sh) and no X server, no DISPLAY
# and no QT_QPA_PLATFORM, so that the program chooses Wayland itself; Qt
# finds the accessibility bus through org.a11y.Bus on the session bus, as
# there is no root window. Exit 77 as well when sway cannot start.
set -uo pipefail

DEADLINE=${ZU_A11Y_DEADLINE:-60}
LAUNCHER=/usr/libexec/at-spi-bus-launcher

say() { echo "a11y-session: $*" >&2; }

# poll <seconds> <command...>: runs the command until it succeeds or the
# seconds have passed; true when it succeeded.
poll() {
    local limit=$(( SECONDS + $1 )); shift
    until "$@"; do
        [ "$SECONDS" -ge "$limit" ] && return 1
        sleep 0.1
    done
}

# wait_for <what> <command...>: poll against the deadline, saying what
# did not come.
wait_for() {
    local what=$1; shift
    poll "$DEADLINE" "$@" || { say "no $what within ${DEADLINE}s"; return 1; }
}

# Ends a process we started: SIGTERM, and SIGKILL if it is still there
# five seconds later.
stop_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    gone() { ! kill -0 "$pid" 2>/dev/null; }
    poll 5 gone || kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

if [ "${1:-}" = "--inside-session" ]; then
    # Second stage, inside dbus-run-session: the accessibility bus, then
    # the command.
    shift
    LAUNCHER_PID=""
    trap 'stop_process "$LAUNCHER_PID"' EXIT
    "$LAUNCHER" --launch-immediately >"$ZU_A11Y_WORK/launcher.log" 2>&1 &
    LAUNCHER_PID=$!
    bus_owned() {
        gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true
    }
    wait_for "owner of org.a11y.Bus" bus_owned || exit 1
    ADDRESS=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
                  --method org.a11y.Bus.GetAddress 2>/dev/null | sed -n "s/^('\(.*\)',)\$/\1/p")
    [ -n "$ADDRESS" ] || { say "org.a11y.Bus.GetAddress gave no address"; exit 1; }
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
        say "accessibility bus at $ADDRESS, Wayland at $WAYLAND_DISPLAY"
        "$@"
        exit $?
    fi
    xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$ADDRESS" || { say "cannot set AT_SPI_BUS on the root window"; exit 1; }
    address_set() { xprop -root AT_SPI_BUS 2>/dev/null | grep -qF "\"$ADDRESS\""; }
    wait_for "AT_SPI_BUS on the root window" address_set || exit 1
    say "accessibility bus at $ADDRESS on $DISPLAY"
    "$@"
    exit $?
fi

[ $# -ge 1 ] || { echo "usage: a11y-session.sh <command> [arguments...]" >&2; exit 2; }
case "${ZU_A11Y_DISPLAY:-x11}" in
    x11) TOOLS="Xvfb xprop" ;;
    wayland) TOOLS="sway swaymsg" ;;
    *) say "ZU_A11Y_DISPLAY is x11 or wayland, not '$ZU_A11Y_DISPLAY'"; exit 2 ;;
esac

for tool in $TOOLS dbus-run-session gdbus; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        say "$tool is missing (apt-get install xvfb x11-utils sway dbus libglib2.0-bin at-spi2-core); skipping"
        exit 77
    fi
done
if [ ! -x "$LAUNCHER" ]; then
    say "$LAUNCHER is missing (apt-get install at-spi2-core); skipping"
    exit 77
fi

ZU_A11Y_WORK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-a11y.XXXXXX") || exit 1
export ZU_A11Y_WORK
XVFB_PID=""
cleanup() {
    stop_process "$XVFB_PID"
    [ "${ZU_A11Y_DISPLAY:-x11}" = x11 ] || sway_stop
    rm -rf "$ZU_A11Y_WORK"
}
trap cleanup EXIT
# A private runtime folder, where the accessibility bus puts its socket,
# so that runs side by side (both Qt builds) do not meet.
mkdir -p "$ZU_A11Y_WORK/runtime" && chmod 700 "$ZU_A11Y_WORK/runtime"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export ZU_A11Y_SESSION=1

if [ "${ZU_A11Y_DISPLAY:-x11}" = wayland ]; then
    # shellcheck source=../e2e/wayland/sway.sh
    . "$(dirname "$(readlink -f "$0")")/../e2e/wayland/sway.sh"
    SWAY_FOLDER=$(mktemp -d /tmp/zucpuinfo-sway.XXXXXX) || exit 1
    if ! sway_start "$SWAY_FOLDER" "${ZU_A11Y_WIDTH:-1280}" "${ZU_A11Y_HEIGHT:-400}" "$ZU_A11Y_WORK/sway.log"; then
        say "the compositor (sway, headless) cannot start here; skipping"
        tail -n 20 "$ZU_A11Y_WORK/sway.log" >&2
        exit 77
    fi
    say "sway is up at $WAYLAND_DISPLAY"
    unset DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
    export XDG_RUNTIME_DIR="$ZU_A11Y_WORK/runtime"
    for assignment in "${SWAY_CURSORS[@]}"; do export "${assignment?}"; done
    dbus-run-session -- "$(readlink -f "$0")" --inside-session "$@"
    exit $?
fi

Xvfb -displayfd 3 -screen 0 "${ZU_A11Y_SCREEN:-1280x400x24}" -nolisten tcp -noreset \
    3>"$ZU_A11Y_WORK/display" >"$ZU_A11Y_WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
display_known() { grep -q '[0-9]' "$ZU_A11Y_WORK/display"; }
wait_for "display number from Xvfb" display_known || { cat "$ZU_A11Y_WORK/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$ZU_A11Y_WORK/display")"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
export XDG_RUNTIME_DIR="$ZU_A11Y_WORK/runtime"
export QT_QPA_PLATFORM=xcb

dbus-run-session -- "$(readlink -f "$0")" --inside-session "$@"
exit $?
