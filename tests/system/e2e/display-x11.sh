# The X11 display driver of e2e.sh, sourced by it: a private Xvfb server,
# xdotool for the pointer, the keys and the window, ImageMagick's import
# for the screen. The other driver, display-wayland.sh, offers the same
# functions:
#   display_tools              exit 77 with a message when a tool is missing
#   display_start <w> <h>      start the server; XVFB_PID is its process
#   DEMO_ENV                   the environment the demo runs in (an array of env arguments)
#   window_place               the demo's window WID at 0,0; sets WIN_W and WIN_H
#   pointer_to <x> <y>, pointer_click
#   shoot                      the screen into $WORK/screen.png
#   window_resize <w> <h>
#   demo_quit                  Ctrl+Q to the demo's window
#   display_stop               end the server and what else the driver started
#   DISPLAY_LOGS               the driver's logs, shown on a failure
# shellcheck shell=bash

display_tools() {
    for tool in Xvfb xdotool import convert identify; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "e2e: $tool is missing (apt-get install xvfb xdotool imagemagick x11-utils); skipping"
            exit 77
        fi
    done
}

DISPLAY_LOGS="xvfb.log"

display_start() {
    Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp -noreset \
        3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    display_known() { grep -q '[0-9]' "$WORK/display"; }
    wait_until "display number from Xvfb" display_known
    export DISPLAY=":$(head -n 1 "$WORK/display")"
    unset WAYLAND_DISPLAY
    note "Xvfb is up on $DISPLAY (${1}x${2})"
}

if on_windows; then
    DEMO_ENV=(QT_QPA_PLATFORM=windows)
else
    DEMO_ENV=(QT_QPA_PLATFORM=xcb)
fi

# No window manager: place the window ourselves so that screen positions
# are known.
window_place() {
    xdotool windowmove "$WID" 0 0
    window_at_origin() {
        local X Y WIDTH HEIGHT SCREEN WINDOW
        eval "$(xdotool getwindowgeometry --shell "$WID")"
        WIN_W=$WIDTH; WIN_H=$HEIGHT
        [ "$X" -eq 0 ] && [ "$Y" -eq 0 ]
    }
    wait_until "window at 0,0" window_at_origin
}

pointer_to() { xdotool mousemove "$1" "$2"; }
pointer_click() { xdotool click 1; }
shoot() { import -window root "$WORK/screen.png" 2>/dev/null; }
window_resize() { xdotool windowsize "$WID" "$1" "$2"; }
demo_quit() {
    xdotool windowfocus "$WID"
    xdotool key ctrl+q
}
display_stop() { stop_process "$XVFB_PID"; }
