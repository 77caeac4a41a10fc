# The Wayland display driver of e2e.sh, sourced by it (the functions are
# those of display-x11.sh): a headless sway of its own (wayland/sway.sh),
# a virtual pointer (zuvirtualpointer, ZU_E2E_POINTER names it) for the
# pointer, grim for the screen, wtype for the keys and swaymsg for the
# window. The demo gets no QT_QPA_PLATFORM and no DISPLAY, as in a Wayland
# session: it must choose Wayland itself.
# shellcheck shell=bash

display_tools() {
    local tool
    for tool in sway swaymsg grim wtype jq convert identify; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "e2e: $tool is missing (apt-get install sway grim wtype jq imagemagick); skipping"
            exit 77
        fi
    done
    if [ ! -x "${ZU_E2E_POINTER:-}" ]; then
        echo "e2e: ZU_E2E_POINTER must name the zuvirtualpointer program (built with the tests)" >&2
        exit 2
    fi
}

# shellcheck source=wayland/sway.sh
. "$(dirname "${BASH_SOURCE[0]}")/wayland/sway.sh"
DISPLAY_LOGS="sway.log pointer.log"
POINTER_PID=""

# sway_say <swaymsg arguments...>: a command to the compositor, quietly.
sway_say() { swaymsg "$@" >/dev/null 2>&1; }

display_start() {
    local width=$1 height=$2 folder
    folder=$(mktemp -d /tmp/zucpuinfo-sway.XXXXXX) || fail "cannot make a folder for sway"
    if ! sway_start "$folder" "$width" "$height" "$WORK/sway.log"; then
        echo "e2e: the compositor (sway, headless) cannot start here; skipping" >&2
        tail -n 20 "$WORK/sway.log" >&2
        FAILED=0   # nothing of the test has run: the work folder goes
        exit 77
    fi
    XVFB_PID=$SWAY_PID   # the display server, whose death ends every wait
    DEMO_ENV+=("${SWAY_CURSORS[@]}")
    unset DISPLAY
    note "sway is up at $WAYLAND_DISPLAY (${width}x${height})"
    # The headless seat has no pointer: the client makes one and keeps it
    # while the test runs, taking commands through a pipe.
    mkfifo "$WORK/pointer.in"
    "$ZU_E2E_POINTER" "$width" "$height" <"$WORK/pointer.in" >"$WORK/pointer.out" 2>"$WORK/pointer.log" &
    POINTER_PID=$!
    exec 4>"$WORK/pointer.in"
    POINTER_ACKS=0
    pointer_ready() { grep -qx ready "$WORK/pointer.out"; }
    wait_until "the virtual pointer" pointer_ready
}

# poll_until <seconds> <command...>: true once the command succeeds within
# the seconds given.
poll_until() {
    local limit
    limit=$(awk -v n="$EPOCHREALTIME" -v d="$1" 'BEGIN { printf "%.3f", n + d }'); shift
    until "$@"; do
        awk -v n="$EPOCHREALTIME" -v l="$limit" 'BEGIN { exit !(n > l) }' && return 1
        sleep 0.05
    done
}

# pointer <command>: one command to the virtual pointer, back once the
# compositor has taken it.
pointer() {
    kill -0 "$POINTER_PID" 2>/dev/null || fail "the virtual pointer has gone"
    echo "$*" >&4
    POINTER_ACKS=$(( POINTER_ACKS + 1 ))
    acked() { [ "$(grep -c . "$WORK/pointer.out")" -gt "$POINTER_ACKS" ]; }
    wait_until "the compositor to take \"$*\"" acked
    tail -n 1 "$WORK/pointer.out" | grep -qx ok || fail "the virtual pointer said: $(tail -n 1 "$WORK/pointer.out")"
}
# The pointer comes to the point from the pixel to its left, as a hand
# does: a widget learns of the hover from a motion inside it.
pointer_to() {
    [ "$1" -gt 0 ] && pointer move $(( $1 - 1 )) "$2"
    pointer move "$1" "$2"
}
pointer_click() { pointer click; }

DEMO_ENV=(-u QT_QPA_PLATFORM -u DISPLAY -u XDG_SESSION_TYPE
          # Qt draws no frame of its own, so the window is its contents
          # (sway draws none either).
          QT_WAYLAND_DISABLE_WINDOWDECORATION=1)

# The tooltip's background in the Fusion style: the run checks that the
# button's tooltip shows (a popup surface of the demo's).
TOOLTIP_BASE='#FFFFDC'

# The demo's window as sway has it: "x y width height", the Wayland
# window of the process started (so the platform that the demo's display
# check chose is Wayland).
demo_rect() {
    swaymsg -t get_tree 2>/dev/null | jq -r --argjson pid "$DEMO_PID" '
        [.. | objects | select(.app_id? != null and .pid? == $pid)] | first
        | select(. != null) | "\(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height)"'
}

window_place() {
    window_at_origin() {
        local x y
        read -r x y WIN_W WIN_H <<<"$(demo_rect)"
        [ "${x:-}" = 0 ] && [ "${y:-}" = 0 ] && [ "${WIN_W:-0}" -gt 0 ]
    }
    wait_until "the demo's Wayland window at 0,0" window_at_origin
}

shoot() { grim -t png "$WORK/screen.png" 2>/dev/null; }

# sway keeps a floating window's centre where it was: it goes back to 0,0.
window_resize() {
    sway_say "[pid=$DEMO_PID] resize set width $1 px height $2 px, move position 0 0"
}

# wtype's keyboard is a new device, whose keys can come before the client
# has taken its key map: it waits before typing, and Ctrl+Q goes again
# while the demo has not quit after a while. The keys go to the window
# sway has focused: the demo's window is focused before each try, as the
# X11 runs do, since a popup of the demo's (its tooltip) may have had it.
demo_quit() {
    local tries
    for tries in 1 2 3 4 5; do
        sway_say "[pid=$DEMO_PID] focus"
        wtype -s 700 -M ctrl q -m ctrl 2>>"$WORK/wtype.log"
        gone() { ! kill -0 "$DEMO_PID" 2>/dev/null; }
        poll_until 3 gone && return 0
        note "Ctrl+Q through wtype did not reach the demo ($tries); again"
    done
}

display_stop() {
    if [ -n "$POINTER_PID" ]; then
        exec 4>&-
        stop_process "$POINTER_PID"
    fi
    sway_stop
}
