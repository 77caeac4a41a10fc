#!/usr/bin/env bash
# tests/system/e2e/demo-options.sh <demo executable>
#
# The demo's command line, off screen: help, refusal of bad arguments with
# exit code 2 (also with no display and no platform chosen at all), the
# line that says there is no display, output that cannot be written, the
# restored choice from the store (the demo's own set, and the panel's count
# where there is no usable set), processors the demo cannot use, --disable,
# the screenshot, and a clean exit with load threads running. Meant for the
# demo linked with the fake platform layer and ZU_FAKE_CPUS=4.
set -uo pipefail

DEMO=${1:?usage: demo-options.sh <demo executable>}
[ "${ZU_FAKE_CPUS:-}" = 4 ] || { echo "demo-options: run with ZU_FAKE_CPUS=4"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-options.XXXXXX")
# The runtime folder, where WAYLAND_DISPLAY's socket is looked for, sits in
# /tmp: a socket's path must fit 108 bytes, and the build folder can be deep.
RUNTIME=$(mktemp -d /tmp/zu-options-rt.XXXXXX) || { echo "demo-options: cannot make a folder in /tmp"; exit 1; }
trap 'rm -rf "$RUNTIME"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$RUNTIME
mkdir -p "$XDG_CONFIG_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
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
# RUN_ENV holds env(1) arguments for the run (e.g. -u QT_QPA_PLATFORM), and
# OUT_FILE, when set, takes the standard output instead of $WORK/out.
RUN_ENV=()
run() {
    LAST=(${RUN_ENV[@]+"${RUN_ENV[@]}"} "$@")
    STATUS=0
    : >"$WORK/out"
    timeout 60 env ${RUN_ENV[@]+"${RUN_ENV[@]}"} "$DEMO" "$@" >"${OUT_FILE:-$WORK/out}" 2>"$WORK/err" || STATUS=$?
}
status_is() { [ "$STATUS" -eq "$1" ]; }
out_has() { grep -q -e "$1" "$WORK/out"; }
err_has() { grep -q -e "$1" "$WORK/err"; }
err_is() { [ "$(cat "$WORK/err")" = "$1" ]; }
err_lines() { [ "$(wc -l <"$WORK/err")" -eq "$1" ]; }
ready_is() {   # ready_is <mask> <count> <set> [<unavailable>]
    grep -qx "ready cpus 4 mask $1 count $2 set $3 unavailable ${4:-none} window [0-9]*" "$WORK/out"
}
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]; }
prefs_with() {   # prefs_with <count> [<set>]: the panel's count, the demo's set
    printf '[General]\nSettingCpuCoreCount=%s\n' "$1" >"$WORK/prefs.ini"
    [ $# -lt 2 ] || printf 'DemoEnabledProcessors=%s\n' "$2" >>"$WORK/prefs.ini"
}

# Help and bad arguments work anywhere: off screen, and with neither a
# display nor a platform (Qt's platform plugin would abort there).
TRY="Try 'zucpuinfo-demo --help' for more information."
bad_arguments=(
    "--load abc" "--load -1" "--load 1.5" "--load 257" "--load"
    "--quit-after soon" "--quit-after -1" "--quit-after nan" "--quit-after inf"
    "--disable 4" "--disable -1" "--disable x" "--disable 1,,2" "--disable 0,1,2,3" "--disable 3,2,1,0,1"
    "--disable 0-3" "--disable 3-1" "--disable 2-4"
    "--colors bright" "--colors Palette" "--colors"
    "--min-meter-width -1" "--min-meter-width 51" "--min-meter-width 8px" "--min-meter-width"
    "--topology-order" "--topology-order --min-meter-width 0"
    "--bogus" "-x" "extra" "--help-all" "-platform offscreen"
)
for where in "off screen" "with no display"; do
    if [ "$where" = "with no display" ]; then RUN_ENV=(-u QT_QPA_PLATFORM); else RUN_ENV=(); fi
    for help in --help -h; do
        run $help
        check "$help $where exits 0" status_is 0
        check "$help $where writes no errors" err_is ""
        for option in --prefs --load --disable --quit-after --screenshot --print-geometry --print-usage --colors --dark \
                      --group-menu --min-meter-width --topology-order --help; do
            check "$help $where lists $option" out_has "^ *\(-h, \)\?$option"
        done
        check "$help $where names QT_QPA_PLATFORM=offscreen" out_has "QT_QPA_PLATFORM=offscreen"
    done

    # A message, exit code 2, and no window.
    for args in "${bad_arguments[@]}"; do
        # shellcheck disable=SC2086  # the words of one case
        run --quit-after 5 $args
        check "\"$args\" $where exits 2" status_is 2
        check "\"$args\" $where says what is wrong" err_has "^zucpuinfo-demo: [^A-Z].*[^.]\$"
        check "\"$args\" $where points to --help" err_has "^$TRY\$"
        check "\"$args\" $where writes two lines" err_lines 2
        check "\"$args\" $where opens no window" eval '! out_has "^ready"'
    done
done
RUN_ENV=()
run --bogus
check "an unknown option is named" err_is "zucpuinfo-demo: unknown option 'bogus'
$TRY"
run --load abc
check "a bad value is quoted" err_is "zucpuinfo-demo: --load needs a whole number from 0 to 256, not 'abc'
$TRY"
run -platform offscreen
check "-platform is named as given, with where the platform comes from" err_is "zucpuinfo-demo: unknown option '-platform': the environment chooses the platform (QT_QPA_PLATFORM=offscreen, say)
$TRY"
run --load
check "a missing value is named" err_is "zucpuinfo-demo: missing value after '--load'
$TRY"
run --quit-after 5 --prefs ""
check "an empty --prefs exits 2" status_is 2
run --quit-after 5 --screenshot ""
check "an empty --screenshot exits 2" status_is 2

# A fresh store: every processor enabled; the screenshot is a PNG.
run --prefs "$WORK/fresh.ini" --quit-after 1.5 --screenshot "$WORK/shot.png"
check "a plain run exits 0" status_is 0
check "a plain run starts with every processor" ready_is 0xf 4 0-3
check "the screenshot is reported" out_has "^screenshot $WORK/shot.png\$"
check "the screenshot is a PNG" is_png "$WORK/shot.png"
check "no mask line without a change" eval '! out_has "^mask"'

# The stored count comes back, and the demo itself never writes it.
prefs_with 2
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "a stored 2 exits 0" status_is 0
check "a stored 2 enables processors 0 and 1" ready_is 0x3 2 0-1
check "the store is left as it was" grep -qx "SettingCpuCoreCount=2" "$WORK/prefs.ini"
prefs_with 4
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "a stored 4 enables all" ready_is 0xf 4 0-3
prefs_with 1
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "a stored 1 enables processor 0 alone" ready_is 0x1 1 0
for value in 0 5 -1 abc 2.5; do
    prefs_with "$value"
    run --prefs "$WORK/prefs.ini" --quit-after 1.5
    check "a stored \"$value\" still runs" status_is 0
    check "a stored \"$value\" is ignored" ready_is 0xf 4 0-3
    check "a stored \"$value\" is reported" err_has "ignoring the stored SettingCpuCoreCount"
done

# The demo's own set comes back exactly, ahead of the count; a list
# written by hand without the quotes the store writes is taken too.
for value in '"1,3"' '1,3'; do
    prefs_with 4 "$value"
    run --prefs "$WORK/prefs.ini" --quit-after 1.5
    check "a stored set $value exits 0" status_is 0
    check "a stored set $value comes back" ready_is 0xa 2 1,3
    check "a stored set $value needs no message" eval '! err_has "^zucpuinfo-demo:"'
done
check "the stored set is left as it was" grep -qx "DemoEnabledProcessors=1,3" "$WORK/prefs.ini"
printf '[General]\nDemoEnabledProcessors=2-9\n' >"$WORK/prefs.ini"
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "a stored set without a count comes back less the processors not here" ready_is 0xc 2 2-3
# Unusable sets: reported, and the count is used.
for value in '1,,2' '3-1' 'a' '0x3' '1 2' '99999999999' '""' '' '7-9'; do
    prefs_with 2 "$value"
    run --prefs "$WORK/prefs.ini" --quit-after 1.5
    check "a stored set \"$value\" still runs" status_is 0
    check "a stored set \"$value\" falls back to the count" ready_is 0x3 2 0-1
    check "a stored set \"$value\" is reported" err_has "^zucpuinfo-demo: ignoring the stored DemoEnabledProcessors"
done
printf '[General]\nDemoEnabledProcessors=a\n' >"$WORK/prefs.ini"
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "an unusable set and no count enable all" ready_is 0xf 4 0-3

# Processors the demo cannot use are shown, and a stored set is cut to the
# available ones; one with none of them falls back to the count.
prefs_with 4 1-3
RUN_ENV=(ZU_FAKE_OFFLINE=3)
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "a stored set comes back without an offline processor" ready_is 0x6 2 1-2 3
check "an offline processor needs no message" eval '! err_has "^zucpuinfo-demo:"'
prefs_with 2 3
RUN_ENV=(ZU_FAKE_ALLOWED=0-2)
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "a stored set of processors not allowed falls back to the count" ready_is 0x3 2 0-1 3
check "a stored set of processors not allowed is reported" \
    err_has "is available (0-2 are)"
RUN_ENV=()

# --disable on top of the restored choice.
run --prefs "$WORK/fresh.ini" --disable 1,3 --quit-after 1.5
check "--disable 1,3 leaves 0 and 2" ready_is 0x5 2 0,2
prefs_with 2
run --prefs "$WORK/prefs.ini" --disable 0 --quit-after 1.5
check "a stored 2 and --disable 0 leave processor 1" ready_is 0x2 1 1
run --prefs "$WORK/fresh.ini" --disable 3 --disable 2 --quit-after 1.5
check "--disable may be repeated" ready_is 0x3 2 0-1
run --prefs "$WORK/fresh.ini" --disable 1-2 --quit-after 1.5
check "--disable takes ranges" ready_is 0x9 2 0,3
# Counted among the processors the demo may use: a confined start
# (taskset, a cpuset) or an offline processor leaves fewer to disable.
# env(1) arguments, then the --disable list, of runs that must be refused.
for case in "ZU_FAKE_ALLOWED=0-1|0,1" "ZU_FAKE_ALLOWED=0-1|0-1" "ZU_FAKE_OFFLINE=3|0-2" \
            "ZU_FAKE_OFFLINE=2-3 ZU_FAKE_ALLOWED=0,2|0,1"; do
    # shellcheck disable=SC2206  # the words of one case
    RUN_ENV=(${case%|*})
    run --prefs "$WORK/fresh.ini" --disable "${case#*|}" --quit-after 1.5
    check "--disable ${case#*|} with ${case%|*} exits 2" status_is 2
    check "--disable ${case#*|} with ${case%|*} says so" err_has "^zucpuinfo-demo: --disable would leave no processor enabled"
    check "--disable ${case#*|} with ${case%|*} opens no window" eval '! out_has "^ready"'
done
RUN_ENV=(ZU_FAKE_ALLOWED=0-1)
run --prefs "$WORK/fresh.ini" --disable 0 --quit-after 1.5
check "--disable 0 with 0-1 allowed leaves 1" ready_is 0x2 1 1 2-3
RUN_ENV=()

# A store the demo may not write over: it starts, says so on standard
# error (once) and in its window, and the file stays as it was.
# <kind>|<what the message says>
# A file whose rewrite would lose a line is refused with that line named.
for case in "script|does not read as an INI file.*'$WORK/odd.ini':1 is '#!/bin/sh'" \
            "comment|'$WORK/odd.ini':2 is '; note', a comment" "fifo|is not a regular file" "huge|more than the"; do
    kind=${case%%|*}
    rm -f "$WORK/odd.ini"
    case $kind in
        script) printf '#!/bin/sh\nexport A=1\necho "$A"\n' >"$WORK/odd.ini" ;;
        comment) printf '[General]\n; note\nSettingCpuCoreCount=2\n' >"$WORK/odd.ini" ;;
        fifo) mkfifo "$WORK/odd.ini" ;;
        huge) truncate -s 1G "$WORK/odd.ini" ;;
    esac
    before=$(stat -c '%F %s %a' "$WORK/odd.ini"; [ "$kind" = fifo ] || md5sum <"$WORK/odd.ini")
    run --prefs "$WORK/odd.ini" --quit-after 1.5
    check "a $kind as the store exits 0" status_is 0
    check "a $kind as the store gets ready" ready_is 0xf 4 0-3
    check "a $kind as the store is reported once" eval '[ "$(grep -c "^zucpuinfo-demo:" "$WORK/err")" -eq 1 ]'
    check "a $kind as the store is named with what is wrong" \
        err_has "^zucpuinfo-demo: the choice is not saved: the preference file '$WORK/odd.ini' .*${case#*|}"
    check "a $kind as the store is left as it was" eval '[ "$(stat -c "%F %s %a" "$WORK/odd.ini"; [ "$kind" = fifo ] || md5sum <"$WORK/odd.ini")" = "$before" ]'
done
rm -f "$WORK/odd.ini"

# Stored values are quoted escaped and cut: no control byte reaches the
# terminal, and a huge value stays a short line. (The count is in quotes:
# unquoted, its ";" would start a comment, and the store refuses a file
# whose rewrite would drop one.)
printf '[General]\nDemoEnabledProcessors="\033[2J\a%s"\nSettingCpuCoreCount="%s"\n' \
    "$(head -c 100000 /dev/zero | tr '\0' 9)" "$(printf '\033]0;x\a')" >"$WORK/prefs.ini"
run --prefs "$WORK/prefs.ini" --quit-after 1.5
check "hostile stored values still run" ready_is 0xf 4 0-3
check "hostile stored values are reported escaped" err_has "DemoEnabledProcessors: the stored processor list '\\\\x1b\\[2J\\\\x079*\\.\\.\\.'"
check "no control byte in the messages" eval '! LC_ALL=C grep -q "[[:cntrl:]]" <(tr -d "\n" <"$WORK/err")'
check "no message line longer than 400 bytes" eval '[ "$(awk "{ if (length > m) m = length } END { print m + 0 }" "$WORK/err")" -le 400 ]'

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

# The group menu and the wrapped rows. At 64 processors the single row is
# 3330 pixels wide; wrapped, the window is at most 800 wide and the meters
# (at least 20 pixels each) take several rows, every one inside the window.
run --prefs "$WORK/fresh.ini" --quit-after 1.5 --group-menu
check "--group-menu gets ready" ready_is 0xf 4 0-3
rows_of_meters() { grep '^meter ' "$WORK/out" | awk '{ print $4 }' | sort -u | wc -l; }
widest_meter_end() { grep '^meter ' "$WORK/out" | awk '{ e = $3 + $5; if (e > m) m = e } END { print m }'; }
panel_end() { awk '$1 == "panel" { print $2 + $4 }' "$WORK/out"; }
RUN_ENV=(ZU_FAKE_CPUS=64)
run --prefs "$WORK/fresh.ini" --quit-after 1.5 --print-geometry --min-meter-width 20 --topology-order --group-menu
check "--min-meter-width 20 at 64 processors exits 0" status_is 0
check "--min-meter-width 20 at 64 processors gets ready" out_has "^ready cpus 64 "
check "--min-meter-width 20 wraps the meters" eval '[ "$(rows_of_meters)" -gt 1 ]'
check "--min-meter-width 20 keeps every meter 20 pixels wide or more" \
    eval '! grep "^meter " "$WORK/out" | awk "\$5 < 20 { bad = 1 } END { exit !bad }"'
check "--min-meter-width 20 keeps the meters inside the panel, at most 800 wide" \
    eval '[ "$(widest_meter_end)" -le "$(panel_end)" ] && [ "$(panel_end)" -le 800 ]'
run --prefs "$WORK/fresh.ini" --quit-after 1.5 --print-geometry
check "without --min-meter-width the 64 meters stay in one row" eval '[ "$(rows_of_meters)" -eq 1 ]'
RUN_ENV=()
# A set broken into many pieces makes a long affinity line: it wraps or is
# cut, and never widens the window (at 256 processors, every other one).
RUN_ENV=(ZU_FAKE_CPUS=256)
printf '[General]\nDemoEnabledProcessors="%s"\n' "$(seq -s, 0 2 254)" >"$WORK/prefs.ini"
run --prefs "$WORK/prefs.ini" --quit-after 1.5 --print-geometry --min-meter-width 20
check "a broken-up set at 256 processors gets ready" out_has "^ready cpus 256 mask 0x55555555 count 128 "
check "a broken-up set at 256 processors keeps the window at most 800 wide" eval '[ "$(panel_end)" -le 800 ]'
RUN_ENV=()

# Load threads stop when the demo quits.
run --prefs "$WORK/fresh.ini" --load 3 --quit-after 1.5
check "a run with 3 load threads exits 0" status_is 0
check "a run with 3 load threads gets ready" ready_is 0xf 4 0-3

# No display: one line that says so and how to run without one, exit
# code 1, no abort. The X display named here has no server (and "unix:"
# lets the connection try nothing but the local socket).
no_display_cases=(
    "-u QT_QPA_PLATFORM"
    "QT_QPA_PLATFORM=xcb"
    "QT_QPA_PLATFORM=xcb:nograb"
    # No compositor at the socket named (the runtime folder is the test's).
    "-u QT_QPA_PLATFORM WAYLAND_DISPLAY=zu-no-compositor"
    "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=zu-no-compositor"
)
[ -e /tmp/.X11-unix/X59999 ] || no_display_cases+=("-u QT_QPA_PLATFORM DISPLAY=unix:59999" "QT_QPA_PLATFORM=xcb DISPLAY=unix:59999")
for case in "${no_display_cases[@]}"; do
    # shellcheck disable=SC2206  # the words of one case
    RUN_ENV=($case)
    run --prefs "$WORK/fresh.ini" --quit-after 1
    check "no display ($case) exits 1" status_is 1
    check "no display ($case) is said in one line" err_lines 1
    check "no display ($case) is said" err_has "^zucpuinfo-demo: no display to show the window on (.*); QT_QPA_PLATFORM=offscreen runs the demo without one\$"
    check "no display ($case) opens no window" eval '! out_has "^ready"'
done
RUN_ENV=(-u QT_QPA_PLATFORM DISPLAY=unix:59999)
[ -e /tmp/.X11-unix/X59999 ] || { run --quit-after 1; check "an X server that does not answer is named" err_has "DISPLAY 'unix:59999' does not answer"; }
RUN_ENV=(-u QT_QPA_PLATFORM WAYLAND_DISPLAY=zu-no-compositor)
run --quit-after 1
check "a compositor that does not answer is named" err_has "no compositor answers at WAYLAND_DISPLAY 'zu-no-compositor'"
# A platform that needs no display is left to Qt.
RUN_ENV=(QT_QPA_PLATFORM=minimal)
run --prefs "$WORK/fresh.ini" --quit-after 1.5
check "the minimal platform runs without a display" status_is 0
check "the minimal platform gets ready" ready_is 0xf 4 0-3
RUN_ENV=()

# Output that cannot be written fails the run, with a message.
if [ -w /dev/full ]; then
    for args in "--help" "--prefs $WORK/fresh.ini --quit-after 1.5"; do
        # shellcheck disable=SC2086  # the words of one case
        OUT_FILE=/dev/full run $args
        check "\"$args\" into a full disk exits 1" status_is 1
        check "\"$args\" into a full disk is reported" err_has "^zucpuinfo-demo: cannot write to standard output: "
    done
fi

# A sampler that cannot measure (here: no processor count from the
# system) is said, and the demo does not start on a made-up processor.
RUN_ENV=(ZU_FAKE_CPUS=0)
run --prefs "$WORK/fresh.ini" --quit-after 1.5
check "no processor count exits 1" status_is 1
check "no processor count is said" err_has "^zucpuinfo-demo: cannot measure the processor loads: "
check "no processor count opens no window" eval '! out_has "^ready"'
RUN_ENV=()

# "ready" comes before the quit, however short the time: the first sample
# is about a second after the start, so 0 and 1 wait for it. Repeated, as
# the order was a race.
for quit in 0 1 0 1 0 1 0 1; do
    run --prefs "$WORK/fresh.ini" --quit-after "$quit"
    check "--quit-after $quit exits 0" status_is 0
    check "--quit-after $quit says ready first" ready_is 0xf 4 0-3
done

# An unknown option that holds control bytes is named with them escaped.
run "--$(printf '\033]0;x\007')"
check "an unknown option with control bytes exits 2" status_is 2
check "an unknown option with control bytes is escaped" \
    err_has "^zucpuinfo-demo: unknown option '\\\\x1b\]0;x\\\\x07'\$"
check "no control byte reaches the terminal" eval '! LC_ALL=C grep -q "[[:cntrl:]]" <(tr -d "\n" <"$WORK/err")'

# A screenshot that cannot be written fails the run.
run --prefs "$WORK/fresh.ini" --quit-after 1.5 --screenshot "$WORK/missing/folder/shot.png"
check "an unwritable screenshot exits 1" status_is 1
check "an unwritable screenshot is reported" err_has "cannot save the screenshot"

echo "demo-options: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ] && rm -rf "$WORK"
[ "$FAILED" -eq 0 ]
