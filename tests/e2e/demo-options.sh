#!/usr/bin/env bash
# tests/e2e/demo-options.sh <demo executable>
#
# The demo's command line, off screen: help, refusal of bad arguments with
# exit code 2, the restored choice from the store, --disable, the
# screenshot, and a clean exit with load threads running. Meant for the
# demo linked with the fake platform layer and ZU_FAKE_CPUS=4.
set -uo pipefail

DEMO=${1:?usage: demo-options.sh <demo executable>}
[ "${ZU_FAKE_CPUS:-}" = 4 ] || { echo "demo-options: run with ZU_FAKE_CPUS=4"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-options.XXXXXX")
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

PASSED=0
FAILED=0
check() {   # check <description> <command...>
    local what=$1; shift
    if "$@"; then
        PASSED=$(( PASSED + 1 ))
    else
        FAILED=$(( FAILED + 1 ))
        echo "demo-options: FAIL: $what"
        echo "  command: ${LAST[*]}"
        echo "  exit code $STATUS; stdout:"; sed 's/^/    /' "$WORK/out"
        echo "  stderr:"; sed 's/^/    /' "$WORK/err"
    fi
}

# run <args...>: runs the demo, leaving STATUS, $WORK/out and $WORK/err.
run() {
    LAST=("$@")
    STATUS=0
    timeout 60 "$DEMO" "$@" >"$WORK/out" 2>"$WORK/err" || STATUS=$?
}
status_is() { [ "$STATUS" -eq "$1" ]; }
out_has() { grep -q -e "$1" "$WORK/out"; }
err_has() { grep -q -e "$1" "$WORK/err"; }
ready_is() { grep -qx "ready cpus 4 mask $1 count $2 window [0-9]*" "$WORK/out"; }
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]; }
prefs_with() { printf '[General]\nSettingCpuCoreCount=%s\n' "$1" >"$WORK/prefs.ini"; }

# Help.
run --help
check "--help exits 0" status_is 0
for option in --prefs --load --disable --quit-after --screenshot --print-geometry --print-usage --colors --dark --help; do
    check "--help lists $option" out_has "$option"
done
run --help-all
check "--help-all exits 0" status_is 0
check "--help-all lists the demo's options" out_has "--disable"

# Bad arguments: a message, exit code 2, and no window.
bad_arguments=(
    "--load abc" "--load -1" "--load 1.5" "--load 257" "--load"
    "--quit-after soon" "--quit-after -1" "--quit-after nan" "--quit-after inf"
    "--disable 4" "--disable -1" "--disable x" "--disable 1,,2" "--disable 0,1,2,3" "--disable 3,2,1,0,1"
    "--colors bright" "--colors Palette" "--colors"
    "--bogus" "-x" "extra"
)
for args in "${bad_arguments[@]}"; do
    # shellcheck disable=SC2086  # the words of one case
    run --quit-after 5 $args
    check "\"$args\" exits 2" status_is 2
    check "\"$args\" says what is wrong" err_has "zucpuinfo-demo: "
    check "\"$args\" opens no window" eval '! out_has "^ready"'
done
run --quit-after 5 --prefs ""
check "an empty --prefs exits 2" status_is 2
run --quit-after 5 --screenshot ""
check "an empty --screenshot exits 2" status_is 2

# A fresh store: every processor enabled; the screenshot is a PNG.
run --prefs "$WORK/fresh.ini" --quit-after 1.5 --screenshot "$WORK/shot.png"
check "a plain run exits 0" status_is 0
check "a plain run starts with every processor" ready_is 0xf 4
check "the screenshot is reported" out_has "^screenshot $WORK/shot.png\$"
check "the screenshot is a PNG" is_png "$WORK/shot.png"
check "no mask line without a change" eval '! out_has "^mask"'

# The stored count comes back, and the demo itself never writes it.
prefs_with 2
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "a stored 2 exits 0" status_is 0
check "a stored 2 enables processors 0 and 1" ready_is 0x3 2
check "the store is left as it was" grep -qx "SettingCpuCoreCount=2" "$WORK/prefs.ini"
prefs_with 4
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "a stored 4 enables all" ready_is 0xf 4
prefs_with 1
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "a stored 1 enables processor 0 alone" ready_is 0x1 1
for value in 0 5 -1 abc 2.5; do
    prefs_with "$value"
    run --prefs "$WORK/prefs.ini" --quit-after 1.5
    check "a stored \"$value\" still runs" status_is 0
    check "a stored \"$value\" is ignored" ready_is 0xf 4
    check "a stored \"$value\" is reported" err_has "ignoring the stored SettingCpuCoreCount"
done

# --disable on top of the restored choice.
run --prefs "$WORK/fresh.ini" --disable 1,3 --quit-after 1.5
check "--disable 1,3 leaves 0 and 2" ready_is 0x5 2
prefs_with 2
run --prefs "$WORK/prefs.ini" --disable 0 --quit-after 1.5
check "a stored 2 and --disable 0 leave processor 1" ready_is 0x2 1
run --prefs "$WORK/fresh.ini" --disable 3 --disable 2 --quit-after 1.5
check "--disable may be repeated" ready_is 0x3 2

# The colour scheme reaches the meters. Idle (the fake counters never
# move), meter 0 shows its background: in the corner the high-contrast
# frame, in the middle the classic checkerboard or the dark palette's Base.
pixel_of_meter() {   # pixel_of_meter <dx> <dy>: "R,G,B" of meter 0's pixel (x + dx, y + dy)
    local geometry x y
    geometry=$(grep -m1 '^meter 0 ' "$WORK/out") || return 1
    read -r _ _ x y _ _ <<<"$geometry"
    convert "$WORK/colors.png" -format "%[fx:int(255*p{$((x + $1)),$((y + $2))}.r)],%[fx:int(255*p{$((x + $1)),$((y + $2))}.g)],%[fx:int(255*p{$((x + $1)),$((y + $2))}.b)]" info:
}
# pixel_is / pixel_is_not <dx> <dy> <R,G,B...>: meter 0's pixel is one of those colours, or none of them.
pixel_is() { local got; got=$(pixel_of_meter "$1" "$2") && [[ " ${*:3} " == *" $got "* ]] || { echo "  pixel: $got"; false; }; }
pixel_is_not() { local got; got=$(pixel_of_meter "$1" "$2") && [[ " ${*:3} " != *" $got "* ]] || { echo "  pixel: $got"; false; }; }
if command -v convert >/dev/null; then
    run --prefs "$WORK/fresh.ini" --quit-after 1.5 --print-geometry --screenshot "$WORK/colors.png"
    check "the classic scheme is the default" pixel_is 10 10 0,0,0 22,118,0
    run --prefs "$WORK/fresh.ini" --quit-after 1.5 --print-geometry --colors high-contrast --screenshot "$WORK/colors.png"
    check "--colors high-contrast exits 0" status_is 0
    check "--colors high-contrast frames the meters" pixel_is 0 0 0,0,0
    check "--colors high-contrast has no checkerboard" pixel_is_not 10 10 0,0,0 22,118,0
    run --prefs "$WORK/fresh.ini" --quit-after 1.5 --print-geometry --colors palette --dark --screenshot "$WORK/colors.png"
    check "--colors palette --dark shows the dark Base" pixel_is 10 10 35,35,35
    check "--colors palette --dark shows it solid" pixel_is 11 10 35,35,35
fi

# Load threads stop when the demo quits.
run --prefs "$WORK/fresh.ini" --load 3 --quit-after 1.5
check "a run with 3 load threads exits 0" status_is 0
check "a run with 3 load threads gets ready" ready_is 0xf 4

# A screenshot that cannot be written fails the run.
run --prefs "$WORK/fresh.ini" --quit-after 1.5 --screenshot "$WORK/missing/folder/shot.png"
check "an unwritable screenshot exits 1" status_is 1
check "an unwritable screenshot is reported" err_has "cannot save the screenshot"

echo "demo-options: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ] && rm -rf "$WORK"
[ "$FAILED" -eq 0 ]
