# A headless sway of a test's own, sourced by the Wayland runs
# (tests/system/e2e/display-wayland.sh, tests/system/atspi/a11y-session.sh):
#   sway_start <folder> <width> <height> <log>   start it; false when it cannot start here
#   sway_stop                                    end it and remove its folders
# sway_start makes <folder> (a fresh mktemp -d outside the build tree,
# which the user nobody may not be able to enter) its home: sway refuses to
# run as root, so there it runs as nobody, with a runtime folder and a home
# of its own; the caller, the programs it starts and the tools reach the
# compositor by the paths in WAYLAND_DISPLAY and SWAYSOCK, which it
# exports. One output of the size given at 0,0, no borders, no X server,
# and every window floating at 0,0. The compositor draws the pointer into
# the pictures of the screen, over what the tests read there: sway and
# the programs (through SWAY_CURSORS, env arguments) get a cursor theme
# whose every cursor is one transparent pixel.
# shellcheck shell=bash

SWAY_PID=""
SWAY_DIR=""
SWAY_CURSORS=()

# sway_le32 <number>...: each as the four bytes of a little-endian word.
sway_le32() {
    local n
    for n in "$@"; do
        printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(( n & 255 )) $(( (n >> 8) & 255 )) \
                                                         $(( (n >> 16) & 255 )) $(( (n >> 24) & 255 )))"
    done
}

# sway_blank_cursors <icons folder>: the theme zu-blank, in Xcursor files
# of a header, one table entry and one 1x1 image.
sway_blank_cursors() {
    local folder=$1/zu-blank/cursors name
    mkdir -p "$folder"
    { printf 'Xcur'; sway_le32 16 65536 1   4294770690 24 28
      sway_le32 36 4294770690 24 1 1 1 0 0 0 0; } >"$folder/default"
    for name in left_ptr arrow pointer hand2 text xterm ibeam size_fdiag se-resize nwse-resize \
                size_bdiag size_hor size_ver col-resize row-resize watch wait progress not-allowed; do
        ln -s default "$folder/$name"
    done
}

sway_start() {
    local width=$2 height=$3 log=$4 limit socket as_user=()
    SWAY_DIR=$1
    chmod 755 "$SWAY_DIR"
    mkdir -p "$SWAY_DIR/runtime" "$SWAY_DIR/home" && chmod 700 "$SWAY_DIR/runtime" || return 1
    sway_blank_cursors "$SWAY_DIR/icons"
    SWAY_CURSORS=(XCURSOR_THEME=zu-blank XCURSOR_SIZE=24 XCURSOR_PATH="$SWAY_DIR/icons")
    cat >"$SWAY_DIR/config" <<CONFIG
output HEADLESS-1 resolution ${width}x${height} position 0 0
default_border none
default_floating_border none
xwayland disable
focus_follows_mouse no
for_window [app_id=".*"] floating enable, move position 0 0
seat seat0 xcursor_theme zu-blank 24
CONFIG
    if [ "$(id -u)" -eq 0 ]; then
        command -v setpriv >/dev/null 2>&1 || { echo "setpriv is missing (apt-get install util-linux)" >"$log"; return 1; }
        chown -R 65534:65534 "$SWAY_DIR/runtime" "$SWAY_DIR/home"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    env -i PATH="$PATH" HOME="$SWAY_DIR/home" XDG_RUNTIME_DIR="$SWAY_DIR/runtime" "${SWAY_CURSORS[@]}" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        ${as_user[@]+"${as_user[@]}"} sway --config "$SWAY_DIR/config" >"$log" 2>&1 &
    SWAY_PID=$!
    # Up once both sockets are there and the compositor answers on its own.
    limit=$(( SECONDS + ${ZU_SWAY_DEADLINE:-30} ))
    while kill -0 "$SWAY_PID" 2>/dev/null; do
        socket=$(find "$SWAY_DIR/runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
        SWAYSOCK=$(find "$SWAY_DIR/runtime" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n 1)
        if [ -n "$socket" ] && [ -n "$SWAYSOCK" ] && SWAYSOCK=$SWAYSOCK swaymsg -t get_version >/dev/null 2>&1; then
            export WAYLAND_DISPLAY=$socket SWAYSOCK
            return 0
        fi
        [ "$SECONDS" -ge "$limit" ] && break
        sleep 0.05
    done
    return 1
}

sway_stop() {
    local i
    if [ -n "$SWAY_PID" ] && kill "$SWAY_PID" 2>/dev/null; then
        for i in $(seq 50); do kill -0 "$SWAY_PID" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$SWAY_PID" 2>/dev/null
        wait "$SWAY_PID" 2>/dev/null
    fi
    SWAY_PID=""
    [ -n "$SWAY_DIR" ] && rm -rf "$SWAY_DIR"
    SWAY_DIR=""
}
