# The Wayland display driver of e2e.sh, sourced by it (the functions are
# those of display-x11.sh): a headless sway of its own, a virtual pointer
# (zuvirtualpointer, ZU_E2E_POINTER names it) for the pointer, grim for
# the screen, wtype for the keys and swaymsg for the window. sway refuses
# to run as root: there it runs as the user nobody, with a runtime folder
# and a home of its own outside the build tree; the test, the demo and the
# tools reach its sockets by their paths. The demo gets no QT_QPA_PLATFORM
# and no DISPLAY, as in a Wayland session: it must choose Wayland itself.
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
    if [ "$(id -u)" -eq 0 ] && ! command -v setpriv >/dev/null 2>&1; then
        echo "e2e: setpriv is missing (apt-get install util-linux), which runs sway as nobody; skipping"
        exit 77
    fi
}

DISPLAY_LOGS="sway.log pointer.log"
SWAY_DIR=""
POINTER_PID=""

# sway_say <swaymsg arguments...>: a command to the compositor, quietly.
sway_say() { swaymsg "$@" >/dev/null 2>&1; }

# le32 <number>...: each as the four bytes of a little-endian 32-bit word.
le32() {
    local n
    for n in "$@"; do
        printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(( n & 255 )) $(( (n >> 8) & 255 )) \
                                                         $(( (n >> 16) & 255 )) $(( (n >> 24) & 255 )))"
    done
}
# The compositor draws the pointer into the picture of the screen, over
# the glyphs that the test reads: it and the demo get a cursor theme whose
# every cursor is one transparent pixel (an Xcursor file: its header, one
# table entry and one 1x1 image).
blank_cursors() {
    local folder=$1/zu-blank/cursors name
    mkdir -p "$folder"
    { printf 'Xcur'; le32 16 65536 1   4294770690 24 28
      le32 36 4294770690 24 1 1 1 0 0 0 0; } >"$folder/default"
    for name in left_ptr arrow pointer hand2 text xterm ibeam size_fdiag se-resize nwse-resize \
                size_bdiag size_hor size_ver col-resize row-resize watch wait progress not-allowed; do
        ln -s default "$folder/$name"
    done
}
CURSORS=(XCURSOR_THEME=zu-blank XCURSOR_SIZE=24)

display_start() {
    local width=$1 height=$2
    SWAY_DIR=$(mktemp -d /tmp/zucpuinfo-sway.XXXXXX) || fail "cannot make a folder for sway"
    chmod 755 "$SWAY_DIR"
    mkdir -p "$SWAY_DIR/runtime" "$SWAY_DIR/home"
    chmod 700 "$SWAY_DIR/runtime"
    blank_cursors "$SWAY_DIR/icons"
    CURSORS+=(XCURSOR_PATH="$SWAY_DIR/icons")
    DEMO_ENV+=("${CURSORS[@]}")
    cat >"$SWAY_DIR/config" <<CONFIG
output HEADLESS-1 resolution ${width}x${height} position 0 0
default_border none
default_floating_border none
xwayland disable
focus_follows_mouse no
for_window [app_id=".*"] floating enable, move position 0 0
seat seat0 xcursor_theme zu-blank 24
CONFIG
    local as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        chown -R 65534:65534 "$SWAY_DIR/runtime" "$SWAY_DIR/home"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    env -i PATH="$PATH" HOME="$SWAY_DIR/home" XDG_RUNTIME_DIR="$SWAY_DIR/runtime" "${CURSORS[@]}" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        ${as_user[@]+"${as_user[@]}"} sway --config "$SWAY_DIR/config" >"$WORK/sway.log" 2>&1 &
    XVFB_PID=$!
    # The compositor's sockets: the Wayland one and the one for swaymsg.
    sway_up() {
        local socket
        kill -0 "$XVFB_PID" 2>/dev/null || return 0
        socket=$(find "$SWAY_DIR/runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
        SWAYSOCK=$(find "$SWAY_DIR/runtime" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n 1)
        [ -n "$socket" ] && [ -n "$SWAYSOCK" ] || return 1
        export WAYLAND_DISPLAY=$socket SWAYSOCK
        sway_say -t get_version
    }
    local status=0
    poll_until "$DEADLINE" sway_up || status=1
    if [ "$status" -ne 0 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
        echo "e2e: the compositor (sway, headless) cannot start here; skipping" >&2
        tail -n 20 "$WORK/sway.log" >&2
        FAILED=0   # nothing of the test has run: the work folder goes
        exit 77
    fi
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
# while the demo has not quit after a while.
demo_quit() {
    local tries
    for tries in 1 2 3 4 5; do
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
    stop_process "$XVFB_PID"
    [ -n "$SWAY_DIR" ] && rm -rf "$SWAY_DIR"
}
