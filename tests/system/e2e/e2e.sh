#!/usr/bin/env bash
# tests/system/e2e/e2e.sh [--probe <zuthreadprobe.exe> --run <launcher...> --] <demo executable> [load threads] [meter]
#
# Drives the demo host in a real X server (Xvfb), or with ZU_E2E_DISPLAY=wayland
# under a real Wayland compositor (display-wayland.sh), the way a user would: moves
# the pointer over the enable button of the meter given (1 unless told) and
# checks on the screen that the red cross is drawn there and nowhere else,
# clicks it and checks the printed affinity mask and enabled set, the stored
# count and set and the load threads' processors, then clicks again and
# checks that everything is back. With a single processor it checks instead
# that the meter offers no button. Ends by quitting the demo with Ctrl+Q and
# checking its exit and its screenshot.
#
# The load threads are pinned for real, and the kernel leaves out of a pin
# the processors this machine does not have: a fake with more processors
# than the machine checks the mask and the set in full, and the threads on
# the processors that exist (they must keep every one of those, the
# toggled meter's only leaving when it exists).
#
# With --probe and --run, the demo is the Windows program, started (and the
# probe with it) by the launcher given, which runs it under wine
# (scripts/windows/wine-run.sh with its arguments, ending in "--"): the
# windows platform plugin shows the window on the Xvfb server, the paths
# the demo is given are Windows paths (drive Z: is the Unix root), and the
# load threads' processors are read back through the Windows calls by the
# probe, and from the kernel as well (wine pins the Unix thread behind each
# Windows thread and gives it the thread's description as its name).
#
# Every wait polls a condition against a deadline; nothing waits for a
# fixed time. Exit 77 (skipped) when the display's tools are missing (or,
# for Wayland, the compositor cannot start here), when a meter
# to toggle was given that the machine (or the fake) does not have, when
# the fake's processor ids (ZU_FAKE_CPU_IDS) are not processors this machine
# lets the test use, when the meter given stands for a processor that this
# process may not use, or when the Windows program runs in a process that
# may not use every processor.
#
# The real backend in a confined process (taskset, a container's cpuset)
# runs as well: the processors it may not use are expected unavailable
# (no button, ignored clicks, left out of the mask, the set and the store)
# and the run toggles an available one (the first from meter 1 on, unless
# a meter was given).
#
# With ZU_E2E_PANEL=quick the demo is the Qt Quick one (zucpuinfo-quick-demo),
# which takes the same options and prints the same lines: its meters keep
# the size they are given (the lines say it) and wrap into rows at the
# panel's width, with no margin around them, and the meter shows no
# tooltip. The run checks that layout in place of the widget panel's width
# rule, and the wrap in place of the narrower meters when the window
# narrows; the rest (the glyphs, the clicks, the mask, the store, the load
# threads, Ctrl+Q) is the same run.
#
# With ZU_E2E_PANEL=python the demo is the Python example
# (examples/python/zucpuinfo_demo.py), run by the interpreter ZU_E2E_PYTHON
# (/usr/bin/python3 unless told) with --qt ZU_E2E_QT where that is set, and
# the module found on PYTHONPATH. It shows the widget panel, so the run is
# the widget demo's, with the example's own lines where they differ: it
# prints the mean load bare (no "usage" before it), keeps its own key of the
# exact choice in the store, and names its load threads, which are pool
# workers whose names Qt gives them, by their ids ("load thread <id>").
set -uo pipefail

USAGE="usage: e2e.sh [--probe <zuthreadprobe.exe> --run <launcher...> --] <demo executable> [load threads] [meter]"
PROBE=""
LAUNCHER=()
while [ $# -gt 0 ]; do
    case "$1" in
        --probe) PROBE=${2:?$USAGE}; shift 2 ;;
        --run) shift
               while [ $# -gt 0 ] && [ "$1" != -- ]; do LAUNCHER+=("$1"); shift; done
               [ $# -gt 0 ] || { echo "$USAGE" >&2; exit 2; }
               LAUNCHER+=(--); shift ;;
        *) break ;;
    esac
done
if { [ -n "$PROBE" ] && [ ${#LAUNCHER[@]} -eq 0 ]; } || { [ -z "$PROBE" ] && [ ${#LAUNCHER[@]} -gt 0 ]; }; then
    echo "e2e: --probe and --run go together" >&2; exit 2
fi
DEMO=${1:?$USAGE}
LOAD=${2:-2}
TOGGLE=${3:-1}
ZU_TEST=e2e
DEADLINE=${ZU_E2E_DEADLINE:-30}   # seconds for any one condition
# shellcheck source=../common.sh
. "$(dirname "$0")/../common.sh"
if [ -n "$PROBE" ]; then
    on_windows() { true; }
else
    on_windows() { false; }
fi
# The display the demo is shown on, and the tools that drive it: X11
# (Xvfb) unless ZU_E2E_DISPLAY says wayland (a headless compositor).
case "${ZU_E2E_DISPLAY:-x11}" in
    x11|wayland) ;;
    *) echo "e2e: ZU_E2E_DISPLAY is x11 or wayland, not '$ZU_E2E_DISPLAY'" >&2; exit 2 ;;
esac
# The panel the demo shows: the widget panel unless ZU_E2E_PANEL says quick
# (the Qt Quick demo) or python (the Python example, the widget panel too).
case "${ZU_E2E_PANEL:-widget}" in
    widget|quick|python) ;;
    *) echo "e2e: ZU_E2E_PANEL is widget, quick or python, not '$ZU_E2E_PANEL'" >&2; exit 2 ;;
esac
quick_panel() { [ "${ZU_E2E_PANEL:-widget}" = quick ]; }
python_demo() { [ "${ZU_E2E_PANEL:-widget}" = python ]; }
if on_windows && { quick_panel || python_demo; }; then
    echo "e2e: the Windows demo is the C++ widget one" >&2; exit 2
fi
if on_windows && [ "${ZU_E2E_DISPLAY:-x11}" != x11 ]; then
    echo "e2e: the Windows demo runs on X11 only (wine's windows plugin shows it there)" >&2; exit 2
fi
# shellcheck source=display-x11.sh
. "$(dirname "$0")/display-${ZU_E2E_DISPLAY:-x11}.sh"
display_tools

START=$EPOCHREALTIME
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-e2e.XXXXXX")
XVFB_PID=""
DEMO_PID=""
DEMO_PROCESS=""
DEMO_STATUS=""
FAILED=1

note() {
    awk -v s="$START" -v n="$EPOCHREALTIME" -v m="$*" 'BEGIN { printf "e2e: [%6.2fs] %s\n", n - s, m }'
}

# What fail prints before it exits (common.sh).
fail_details() {
    for f in demo.out demo.err $DISPLAY_LOGS; do
        [ -s "$WORK/$f" ] && { echo "---- $f" >&2; tail -n 40 "$WORK/$f" >&2; }
    done
    [ -f "$WORK/runs.txt" ] && { echo "---- meters seen on the screen: count, widths" >&2; cat "$WORK/runs.txt" >&2; }
    [ -f "$WORK/square.txt" ] && { echo "---- last button square (R red, G green)" >&2; cat "$WORK/square.txt" >&2; }
    if [ -n "$DEMO_PROCESS" ] && [ -d "/proc/$DEMO_PROCESS/task" ]; then
        echo "---- processors each load thread may use" >&2; worker_sets >&2
        if on_windows && [ -n "${HWND:-}" ]; then
            echo "---- the demo's threads as Windows reports them" >&2; "${LAUNCHER[@]}" "$PROBE" "$HWND" >&2
        fi
    fi
}

cleanup() {
    [ -z "$DEMO_STATUS" ] && stop_process "$DEMO_PID"
    [ -z "$DEMO_STATUS" ] && [ "$DEMO_PROCESS" != "$DEMO_PID" ] && stop_process "$DEMO_PROCESS"
    display_stop
    [ "$FAILED" -eq 0 ] && rm -rf "$WORK"
}
trap cleanup EXIT

demo_running() {
    [ -n "$DEMO_PID" ] && [ -z "$DEMO_STATUS" ] && kill -0 "$DEMO_PID" 2>/dev/null
}

# The processor behind each meter, by the component's own definition: with
# the real backend the kernel's number, which is the meter's index; the
# fake numbers its processors from ZU_FAKE_CPU_IDS (tests/support/fake/fakeplatform.h),
# a list such as "0,2-3,5" that later processors continue from its last id.
meter_ids() {   # meter_ids <count>: the ids of meters 0 .. count-1, one a line
    local ids=() i
    [ -n "${ZU_FAKE_CPU_IDS:-}" ] && read -r -a ids <<<"$(expand_list "$ZU_FAKE_CPU_IDS")"
    for (( i = 0; i < $1; i++ )); do
        if [ "$i" -lt "${#ids[@]}" ]; then echo "${ids[$i]}"
        elif [ "${#ids[@]}" -gt 0 ]; then echo $(( ids[-1] + i - ${#ids[@]} + 1 ))
        else echo "$i"; fi
    done
}
# The processors this process may run on: the demo inherits them, and a pin
# to any of them holds.
ALLOWED=" $(expand_list "$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/$$/status)")"
all_allowed() {   # all_allowed <id>...: every one of them is in ALLOWED
    local c
    for c in "$@"; do case "$ALLOWED" in *" $c "*) ;; *) return 1 ;; esac; done
}

GUESS_CPUS=${ZU_FAKE_CPUS:-$(getconf _NPROCESSORS_CONF)}
if [ $# -ge 3 ] && [ "$TOGGLE" -ge "$GUESS_CPUS" ]; then
    echo "e2e: no meter $TOGGLE to toggle among $GUESS_CPUS processors; skipping"
    exit 77
fi
mapfile -t GUESS_IDS < <(meter_ids "$GUESS_CPUS")
if [ -n "${ZU_FAKE_CPU_IDS:-}" ]; then
    if ! all_allowed "${GUESS_IDS[@]}"; then
        echo "e2e: the fake's processors ${GUESS_IDS[*]} are not all processors this machine lets" \
             "the test use (${ALLOWED# }); skipping"
        exit 77
    fi
elif [ -z "${ZU_FAKE_CPUS:-}" ] && on_windows; then
    # wine does not keep a confined start's processors from the Windows
    # program, which sees them all: this run wants them all.
    if ! all_allowed "${GUESS_IDS[@]}"; then
        echo "e2e: this process may use processors ${ALLOWED# } only, not all $GUESS_CPUS; skipping"
        exit 77
    fi
elif [ -z "${ZU_FAKE_CPUS:-}" ] && [ $# -ge 3 ] && ! all_allowed "${GUESS_IDS[$TOGGLE]}"; then
    echo "e2e: meter $TOGGLE's processor ${GUESS_IDS[$TOGGLE]} is not one this process may use" \
         "(${ALLOWED# }); skipping"
    exit 77
fi
# The real backend shows the processors this process may not use as
# unavailable; the fake (whose processors are all allowed here) and the
# Windows program (skipped above when confined) have them all available.
real_linux() { [ -z "${ZU_FAKE_CPUS:-}" ] && ! on_windows; }

# The wine prefix is made on the first program's start, which can take a
# while on a busy machine: made here, before any deadline runs, by a start
# of the probe that only prints its usage.
if on_windows; then
    "${LAUNCHER[@]}" "$PROBE" >"$WORK/probe.log" 2>&1
    [ $? -eq 2 ] || { cat "$WORK/probe.log" >&2; fail "could not start $PROBE under wine"; }
fi

# ---------------------------------------------------------------- display
SCREEN_W=$(( 52 * GUESS_CPUS + 200 ))
# The Qt Quick panel's meters keep their size (80 wide unless the host
# says otherwise): room for a row of them up to 100 wide.
quick_panel && SCREEN_W=$(( 102 * GUESS_CPUS + 200 ))
[ "$SCREEN_W" -lt 1024 ] && SCREEN_W=1024
SCREEN_H=300
display_start "$SCREEN_W" "$SCREEN_H"

# ---------------------------------------------------------------- the demo
PREFS=$WORK/prefs.ini
SHOT=$WORK/window.png
# The paths as the demo takes them, and the platform plugin.
if on_windows; then
    demo_path() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
else
    demo_path() { printf '%s' "$1"; }
fi
mkdir -p "$WORK/config" "$WORK/runtime" && chmod 700 "$WORK/runtime"
# Made before the start: the backgrounded shell creates them only when it
# runs, and the first look for "ready" may come sooner.
: >"$WORK/demo.out"; : >"$WORK/demo.err"
# The command that starts the demo: the program itself, or the Python
# example through its interpreter (which env runs in place, so the process
# started is the one whose threads are read).
DEMO_COMMAND=("$DEMO")
if python_demo; then
    DEMO_COMMAND=("${ZU_E2E_PYTHON:-/usr/bin/python3}" "$DEMO" --print-threads ${ZU_E2E_QT:+--qt "$ZU_E2E_QT"})
fi
env "${DEMO_ENV[@]}" QT_STYLE_OVERRIDE=fusion XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime" \
    ${LAUNCHER[@]+"${LAUNCHER[@]}"} "${DEMO_COMMAND[@]}" --prefs "$(demo_path "$PREFS")" --load "$LOAD" \
    --print-geometry --print-usage --screenshot "$(demo_path "$SHOT")" >"$WORK/demo.out" 2>"$WORK/demo.err" &
DEMO_PID=$!
# The process that runs the demo, whose threads the test reads: the one
# started, unless found otherwise below.
DEMO_PROCESS=$DEMO_PID
# The demo's lines, without the carriage returns that end them on Windows.
demo_lines() { tr -d '\r' <"$WORK/demo.out"; }
ready() { demo_lines | grep -q '^ready '; }
wait_until "\"ready\" from the demo" ready
read -r _ _ NCPU _ MASK0 _ COUNT0 _ SET0 _ UNAVAILABLE0 _ WID <<<"$(demo_lines | grep -m 1 '^ready ')"
note "demo ready: $NCPU processors, mask $MASK0, count $COUNT0, set $SET0, unavailable $UNAVAILABLE0, window $WID"
# Run on a machine made smaller (with-online-processors.sh): the demo must see it.
[ -z "${ZU_E2E_EXPECT_CPUS:-}" ] || [ "$NCPU" = "$ZU_E2E_EXPECT_CPUS" ] \
    || fail "the demo has $NCPU processors, expected the $ZU_E2E_EXPECT_CPUS left online"
if on_windows; then
    # The window the demo names is its Windows handle, which the probe
    # takes; xdotool needs the X window that wine shows it in, the one with
    # the window's title on this X server. wine marks it with the Unix
    # process that runs the demo, which for a 64-bit program is not the
    # one started (that one, wine's start.exe, starts the program, waits
    # for it and passes its exit code on).
    HWND=$WID
    x_window_found() {
        WID=$(xdotool search --all --onlyvisible --name '^ZuCpuInfo demo$' 2>/dev/null | head -n 1)
        [ -n "$WID" ] && DEMO_PROCESS=$(xdotool getwindowpid "$WID" 2>/dev/null) && [ -d "/proc/$DEMO_PROCESS/task" ]
    }
    wait_until "the demo's X window" x_window_found
    note "the demo's window $HWND is X window $WID of process $DEMO_PROCESS"
fi
[ "$NCPU" -gt "$TOGGLE" ] || [ "$NCPU" -lt 2 ] || fail "the demo has $NCPU processors, no meter $TOGGLE to toggle"

# mask_of <state of processor 0> <state of 1> ...: the panel's mask rule.
mask_of() {
    local mask=0 i=0 s
    for s in "$@"; do
        [ "$s" -ne 0 ] && mask=$(( mask | (1 << (i % 32)) ))
        i=$(( i + 1 ))
    done
    printf '0x%x' "$mask"
}
# The processors behind the meters; those available (AVAIL, meter
# indexes), all enabled at the start, and the others (UNAVAIL).
mapfile -t CPU_IDS < <(meter_ids "$NCPU")
AVAIL=(); AVAIL_IDS=(); UNAVAIL=(); UNAVAIL_IDS=()
for (( i = 0; i < NCPU; i++ )); do
    if ! real_linux || all_allowed "${CPU_IDS[$i]}"; then
        AVAIL+=("$i"); AVAIL_IDS+=("${CPU_IDS[$i]}")
    else
        UNAVAIL+=("$i"); UNAVAIL_IDS+=("${CPU_IDS[$i]}")
    fi
done
NAVAIL=${#AVAIL[@]}
[ "$NAVAIL" -ge 1 ] || fail "none of the demo's $NCPU processors is one this process may use (${ALLOWED# })"
# The meter toggled: the one given, else the first available from meter
# 1 on (meter 0 where it is the only one).
if [ $# -lt 3 ]; then
    TOGGLE=${AVAIL[0]}
    for i in "${AVAIL[@]}"; do [ "$i" -ge 1 ] && { TOGGLE=$i; break; }; done
fi
IDT=${CPU_IDS[$TOGGLE]:-$TOGGLE}
ALL_ON=(); ONE_OFF=(); IDS_ONE_OFF=()
for (( i = 0; i < NCPU; i++ )); do
    case " ${AVAIL[*]} " in
        *" $i "*) ALL_ON+=(1)
                  if [ "$i" -eq "$TOGGLE" ]; then ONE_OFF+=(0); else ONE_OFF+=(1); IDS_ONE_OFF+=("${CPU_IDS[$i]}"); fi ;;
        *) ALL_ON+=(0); ONE_OFF+=(0) ;;
    esac
done
MASK_ALL=$(mask_of "${ALL_ON[@]}")
SET_ALL=$(list_text "${AVAIL_IDS[@]}")
SET_ONE_OFF=$(list_text "${IDS_ONE_OFF[@]}")
UNAVAILABLE_ALL=$(list_text "${UNAVAIL_IDS[@]}")
# The store keeps the user's choice for every processor, also for those this
# process may not use now: with a fresh store they stay enabled there.
STORED_ALL=""; STORED_ONE_OFF=""
STORED_IDS=(); STORED_IDS_ONE_OFF=()
for (( i = 0; i < NCPU; i++ )); do
    STORED_IDS+=("${CPU_IDS[$i]:-$i}")
    [ "$i" -eq "$TOGGLE" ] || STORED_IDS_ONE_OFF+=("${CPU_IDS[$i]:-$i}")
done
STORED_ALL=$(list_text "${STORED_IDS[@]}")
STORED_ONE_OFF=$(list_text "${STORED_IDS_ONE_OFF[@]}")
# The Qt Quick demo keeps its own store: the enabled set under the same
# key, and no count.
if quick_panel; then
    STORED_ALL=$SET_ALL; STORED_ONE_OFF=$SET_ONE_OFF
fi
[ "$MASK0" = "$MASK_ALL" ] || fail "start mask $MASK0, expected $MASK_ALL with a fresh store"
[ "$COUNT0" = "$NAVAIL" ] || fail "start count $COUNT0, expected $NAVAIL"
[ "$SET0" = "$SET_ALL" ] || fail "start set $SET0, expected $SET_ALL with a fresh store"
[ "$UNAVAILABLE0" = "$UNAVAILABLE_ALL" ] \
    || fail "processors $UNAVAILABLE0 unavailable at the start, expected $UNAVAILABLE_ALL"
[ "$NAVAIL" -eq "$NCPU" ] || note "this process may use processors ${ALLOWED# }: $SET_ALL available, $UNAVAILABLE_ALL not"

# The meters follow the width rule: (panel width - 2 (n - 1) - 2) / n, at
# most 50, left-aligned behind a margin of 1 with a spacing of 2. The Qt
# Quick panel's keep the size of the first (20 high) and go left to right
# with a spacing of 2 from the panel's corner, as many to a row as the
# panel's width holds.
read -r _ PX PY PW PH <<<"$(demo_lines | grep -m 1 '^panel ')"
MARGIN=1
WANT_W=$(( (PW - 2 * (NCPU - 1) - 2) / NCPU ))
[ "$WANT_W" -gt 50 ] && WANT_W=50
PER_ROW=$NCPU
if quick_panel; then
    MARGIN=0
    read -r _ _ _ _ WANT_W _ <<<"$(demo_lines | grep -m 1 '^meter ')"
    [ "${WANT_W:-0}" -gt 0 ] || fail "no meter line with a width from the demo"
    PER_ROW=$(( (PW + 2) / (WANT_W + 2) ))
    [ "$PER_ROW" -ge 1 ] || PER_ROW=1
fi
declare -a MX MY MW
while read -r _ idx x y w h; do
    MX[$idx]=$x; MY[$idx]=$y; MW[$idx]=$w
    [ "$w" -eq "$WANT_W" ] && [ "$h" -eq 20 ] \
        || fail "meter $idx is ${w}x${h}, expected ${WANT_W}x20 in a panel $PW wide"
    WANT_X=$(( PX + MARGIN + idx % PER_ROW * (WANT_W + 2) )); WANT_Y=$(( PY + MARGIN + idx / PER_ROW * 22 ))
    [ "$x" -eq "$WANT_X" ] && [ "$y" -eq "$WANT_Y" ] \
        || fail "meter $idx at $x,$y, expected $WANT_X,$WANT_Y"
done < <(demo_lines | grep '^meter ')
# The run's pointer and screen reads are on the first row.
[ "$PER_ROW" -ge "$NCPU" ] || fail "the meters wrap into rows in a window the demo chose itself ($PER_ROW a row)"
[ "${#MW[@]}" -eq "$NCPU" ] || fail "${#MW[@]} meters reported, expected $NCPU"

window_place
note "window placed at 0,0, ${WIN_W}x${WIN_H}"

# ---------------------------------------------------------------- screen
# count_colour <#RRGGBB> [crop geometry]: pixels of exactly that colour.
count_colour() {
    local crop=()
    [ -n "${2:-}" ] && crop=(-crop "$2" +repage)
    convert "$WORK/screen.png" "${crop[@]}" -alpha off -fill black +opaque "$1" -fill white -opaque "$1" \
        -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}

# square_map <meter>: the meter's 20x20 button square from the last shot,
# one text row per pixel row: R pure red, G pure green, . anything else.
square_of() { echo "20x20+$(( MX[$1] + MW[$1] - 20 ))+$(( MY[$1] ))"; }
square_map() {
    convert "$WORK/screen.png" -crop "$(square_of "$1")" +repage -depth 8 txt:- | awk '
        NR > 1 { split($1, p, /[,:]/); c = "."
                 if ($3 == "#FF0000") c = "R"; else if ($3 == "#00FF00") c = "G"
                 m[p[2] "," p[1]] = c }
        END    { for (y = 0; y < 20; y++) { s = ""; for (x = 0; x < 20; x++) s = s m[y "," x]; print s } }' \
        >"$WORK/square.txt"
}

# glyph_ok <letter> <anchors> <holes>: every anchor "x,y" of the square has
# a pixel of that colour within one pixel, and no hole has one.
glyph_ok() {
    awk -v c="$1" -v anchors="$2" -v holes="$3" '
        { row[NR - 1] = $0 }
        function at(x, y) { return (y >= 0 && y < 20 && x >= 0 && x < 20) ? substr(row[y], x + 1, 1) : "" }
        function near(x, y,   dx, dy) {
            for (dy = -1; dy <= 1; dy++) for (dx = -1; dx <= 1; dx++) if (at(x + dx, y + dy) == c) return 1
            return 0 }
        END {
            n = split(anchors, a, " "); for (i = 1; i <= n; i++) { split(a[i], p, ","); if (!near(p[1], p[2])) exit 1 }
            n = split(holes, h, " ");   for (i = 1; i <= n; i++) { split(h[i], p, ","); if (at(p[1], p[2]) == c) exit 1 }
        }' "$WORK/square.txt"
}

# Square with a cross, pen 2, from (w-18,2) to (w-2,18): in square
# coordinates the outline runs along 2 and 18 and the cross joins (6,6)
# to (14,14) and (14,6) to (6,14).
CROSS_ANCHORS="2,2 10,2 18,2 18,10 18,18 10,18 2,18 2,10 6,6 14,14 14,6 6,14 10,10"
CROSS_HOLES="10,5 5,10 15,10 10,15"
# Square outline, pen 1, and a tick from (3,12) down to (9,16) and up to (17,4).
TICK_ANCHORS="2,2 10,2 18,2 18,18 2,18 2,10 18,10 3,12 6,14 9,16 13,10 17,4"
TICK_HOLES="6,6 10,8 6,10"

cross_on() {   # red cross on meter $1, no pure red anywhere else
    shoot || return 1
    square_map "$1"
    local total inside
    total=$(count_colour '#FF0000'); inside=$(count_colour '#FF0000' "$(square_of "$1")")
    [ "$total" -eq "$inside" ] && glyph_ok R "$CROSS_ANCHORS" "$CROSS_HOLES"
}
tick_on() {    # green tick on meter $1, no pure red anywhere
    shoot || return 1
    square_map "$1"
    [ "$(count_colour '#FF0000')" -eq 0 ] && glyph_ok G "$TICK_ANCHORS" "$TICK_HOLES"
}
no_glyph_on() {  # neither glyph colour in meter $1's square, no red anywhere
    shoot || return 1
    square_map "$1"
    [ "$(count_colour '#FF0000')" -eq 0 ] && ! grep -q '[RG]' "$WORK/square.txt"
}

# tooltip_at <x> <y>: a tooltip below and right of the pointer at x,y: a
# box in the tooltip's colour (TOOLTIP_BASE, which the display driver sets
# where the run checks tooltips), no smaller than a word, holding dark text.
tooltip_at() {
    local area="320x80+$(( $1 - 16 ))+$2" dark
    shoot || return 1
    TIP_BOX=$(convert "$WORK/screen.png" -crop "$area" +repage -alpha off -fill black +opaque "$TOOLTIP_BASE" \
                  -fill white -opaque "$TOOLTIP_BASE" -format '%@' info: 2>/dev/null)
    [[ "$TIP_BOX" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    [ "${BASH_REMATCH[1]}" -ge 40 ] && [ "${BASH_REMATCH[2]}" -ge 12 ] || return 1
    dark=$(convert "$WORK/screen.png" -crop "$area" +repage -crop "$TIP_BOX" +repage -colorspace gray \
               -threshold 40% -negate -format '%[fx:round(mean*w*h)]' info:)
    [ "$dark" -ge 20 ]
}

# point_at <x> <y>: the pointer to that point of the screen, to rest there.
# hovering <check...>: the check, made while it rests there. Under wine the
# widget misses the first move into the window (no hover shows until the
# pointer moves again), so there the pointer moves on by a pixel and back
# before each look, as a hand on the button does, staying inside the square.
NUDGE=0
point_at() {
    AT_X=$1; AT_Y=$2
    pointer_to "$AT_X" "$AT_Y"
    ! on_windows || hovering true
}
hovering() {
    if on_windows; then
        NUDGE=$(( 1 - NUDGE ))
        pointer_to $(( AT_X - NUDGE )) "$AT_Y"
    fi
    "$@"
}

# The refresh lines: "usage <text>"; the Python example prints the text
# alone ("CPU:12.50%").
USAGE_LINE='^usage '
python_demo && USAGE_LINE='^CPU:'
usage_lines() { demo_lines | grep -c "$USAGE_LINE"; }
mask_lines() { demo_lines | grep -c '^mask '; }
# refreshes_since <count>: two refreshes after it, so that the demo has
# handled every event sent before and painted since.
refreshes_since() { [ "$(usage_lines)" -ge $(( $1 + 2 )) ]; }
mask_line_count_is() { [ "$(mask_lines)" -ge "$1" ]; }
# prefs_hold <count> <set>: the panel's count and the demo's own set (which
# the store quotes when it holds a comma) are in the store (whose lines end
# in carriage returns on Windows).
prefs_lines() { [ -f "$PREFS" ] && tr -d '\r' <"$PREFS"; }
CHOICE_KEY=DemoEnabledProcessors
python_demo && CHOICE_KEY=PythonDemoEnabledProcessors
prefs_hold() {
    { quick_panel || prefs_lines | grep -qx "SettingCpuCoreCount=$1"; } \
        && prefs_lines | grep -qxE "$CHOICE_KEY=(\"$2\"|$2)"
}

# ------------------------------------------------- load threads' processors
# Each load thread pins itself to the enabled processors; the kernel may
# narrow that further to the processors of the process's cpuset (not to
# its inherited affinity, which a pin may widen). So the test learns the
# set once, right after the start, and checks every later set against it.
# workers_pinned: LOAD threads, all on the same set, none outside the
# processors of the meters (a thread that has not pinned itself yet still
# has the inherited set, which holds more when n is below the machine's
# count). When this process may use every one of those processors, so may
# the demo, and the set is all of them.
# The Python example's load threads are the pool's workers, which it names
# by their ids: those of them that are still running (a worker that the
# pool let go leaves its line behind).
if python_demo; then
    worker_sets() {
        local t
        for t in $(demo_lines | awk '$1 == "load" && $2 == "thread" { print $3 }' | sort -un); do
            [ -f "/proc/$DEMO_PROCESS/task/$t/status" ] \
                && expand_list "$(awk '/^Cpus_allowed_list/ { print $2 }' "/proc/$DEMO_PROCESS/task/$t/status")"
        done
    }
fi
ENABLED_IDS=" ${AVAIL_IDS[*]} "
EXACT_SET=""
all_allowed "${AVAIL_IDS[@]}" && EXACT_SET="$(printf '%s ' "${AVAIL_IDS[@]}")"
workers_pinned() {
    local sets c
    sets=$(worker_sets)
    [ "$(printf '%s\n' "$sets" | grep -c .)" -eq "$LOAD" ] || return 1
    [ "$(printf '%s\n' "$sets" | sort -u | wc -l)" -eq 1 ] || return 1
    BASE_SET=$(printf '%s\n' "$sets" | head -n 1)
    [ -n "${BASE_SET// /}" ] || return 1
    for c in $BASE_SET; do
        case "$ENABLED_IDS" in *" $c "*) ;; *) return 1 ;; esac
    done
    [ -z "$EXACT_SET" ] || [ "$BASE_SET" = "$EXACT_SET" ]
}
with_load() { [ "$LOAD" -gt 0 ] && [ -d "/proc/$DEMO_PROCESS/task" ]; }
# windows_worker_sets: the lines of worker_sets as Windows reports them to
# the probe: the GetThreadGroupAffinity of each thread whose description
# makes it a load thread, processor 64 g + n for bit n of group g.
windows_worker_sets() {
    local group mask name bit list
    "${LAUNCHER[@]}" "$PROBE" "$HWND" 2>/dev/null | tr -d '\r' | while read -r _ _ _ group _ mask _ name; do
        case "$name" in zuload-*) ;; *) continue ;; esac
        list=""
        for (( bit = 0; bit < 64; bit++ )); do
            (( (mask >> bit) & 1 )) && list+="$(( group * 64 + bit )) "
        done
        echo "$list"
    done
}
# workers_on_everywhere <numbers>: workers_on as the kernel reports the
# threads and, for the Windows program, as Windows reports them.
workers_on_everywhere() {
    workers_on "$1" || return 1
    ! on_windows || workers_on "$1" windows_worker_sets
}
check_workers() {   # check_workers <numbers> <what>
    wait_until "load threads on processors ${1% } ($2)" workers_on_everywhere "$1"
    if on_windows; then
        note "the $LOAD load threads run on processors ${1% } ($2), as Windows and the kernel report them"
    else
        note "the $LOAD load threads run on processors ${1% } ($2)"
    fi
}

# ---------------------------------------------------------------- the run
pointer_to $(( SCREEN_W - 1 )) $(( SCREEN_H - 1 ))
shoot || fail "cannot take a screenshot of ${DISPLAY:-$WAYLAND_DISPLAY}"
[ "$(count_colour '#FF0000')" -eq 0 ] || fail "pure red on the screen before the pointer came near a button"
if with_load; then
    wait_until "load threads pinned to the enabled processors (${ENABLED_IDS# })" workers_pinned
    if on_windows; then
        check_workers "$BASE_SET" "at the start"
    else
        note "the $LOAD load threads run on processors ${BASE_SET% }"
    fi
fi

# no_button_on <meter> <what>: the pointer on the meter's button square
# draws no glyph, and a click there changes neither the mask nor the store.
no_button_on() {
    local m=$1 masks u
    masks=$(mask_lines)
    point_at $(( MX[m] + MW[m] - 10 )) $(( MY[m] + 10 ))
    u=$(usage_lines)
    wait_until "two refreshes after the move to meter $m" refreshes_since "$u"
    no_glyph_on "$m" || fail "meter $m shows a button while $2"
    pointer_click
    u=$(usage_lines)
    wait_until "two refreshes after the click on meter $m" refreshes_since "$u"
    [ "$(mask_lines)" -eq "$masks" ] || fail "a click on meter $m changed the mask while $2"
    no_glyph_on "$m" || fail "meter $m shows a button after a click while $2"
}
# Processors this process may not use: their meters offer no button.
for U_M in ${UNAVAIL[0]+"${UNAVAIL[0]}"} ${UNAVAIL[1]+"${UNAVAIL[-1]}"}; do
    no_button_on "$U_M" "its processor ${CPU_IDS[$U_M]} is not available"
    prefs_lines | grep -q SettingCpuCoreCount && fail "a click on unavailable meter $U_M wrote the store"
    note "meter $U_M, whose processor ${CPU_IDS[$U_M]} this process may not use, offers no button and ignores the click"
done

if [ "$NAVAIL" -ge 2 ]; then
    T=$TOGGLE
    SQ_X=$(( MX[T] + MW[T] - 10 )); SQ_Y=$(( MY[T] + 10 ))
    point_at "$SQ_X" "$SQ_Y"
    wait_until "red cross on meter $T's button" hovering cross_on "$T"
    note "hover over meter $T's button at $SQ_X,$SQ_Y: red cross drawn there and nothing red elsewhere"
    if [ -n "${TOOLTIP_BASE:-}" ] && ! quick_panel; then
        wait_until "the button's tooltip at the pointer" hovering tooltip_at "$SQ_X" "$SQ_Y"
        note "the button's tooltip is up at the pointer: a ${TIP_BOX%%+*} box with text"
    fi

    pointer_click
    wait_until "mask line after the first click" mask_line_count_is 1
    LINE=$(demo_lines | grep '^mask ' | sed -n 1p)
    WANT="mask $(mask_of "${ONE_OFF[@]}") count $(( NAVAIL - 1 )) set $SET_ONE_OFF"
    [ "$LINE" = "$WANT" ] || fail "after the first click the demo printed \"$LINE\", expected \"$WANT\""
    wait_until "count $(( NAVAIL - 1 )) and set $STORED_ONE_OFF in the store" prefs_hold $(( NAVAIL - 1 )) "$STORED_ONE_OFF"
    wait_until "green tick on meter $T's button" hovering tick_on "$T"
    note "click: \"$LINE\", store holds $(( NAVAIL - 1 )) and $STORED_ONE_OFF, meter $T shows the green tick"
    if with_load; then
        case " $BASE_SET" in
            *" $IDT "*) check_workers "$(echo " $BASE_SET" | sed "s/ $IDT / /; s/^ //")" \
                                      "without meter $T's processor $IDT" ;;
            *) # Not a processor of this machine: the others stay.
               U=$(usage_lines)
               wait_until "two refreshes after the click" refreshes_since "$U"
               check_workers "$BASE_SET" "all still: meter $T's processor $IDT is not one this machine has" ;;
        esac
    fi

    if [ "$NAVAIL" -eq 2 ]; then
        # The other processor is now the only one enabled: its meter offers
        # no button.
        O=${AVAIL[0]}; [ "$O" -eq "$T" ] && O=${AVAIL[1]}
        no_button_on "$O" "its processor is the only one enabled"
        note "meter $O, the last enabled, offers no button and ignores the click"
        point_at "$SQ_X" "$SQ_Y"
        wait_until "green tick on meter $T's button again" hovering tick_on "$T"
    fi

    pointer_click
    wait_until "mask line after the second click" mask_line_count_is 2
    LINE=$(demo_lines | grep '^mask ' | sed -n 2p)
    WANT="mask $MASK_ALL count $NAVAIL set $SET_ALL"
    [ "$LINE" = "$WANT" ] || fail "after the second click the demo printed \"$LINE\", expected \"$WANT\""
    wait_until "count $NAVAIL and set $STORED_ALL in the store" prefs_hold "$NAVAIL" "$STORED_ALL"
    wait_until "red cross on meter $T's button after the second click" hovering cross_on "$T"
    note "second click: \"$LINE\", store holds $NAVAIL and $STORED_ALL, red cross back"
    with_load && check_workers "$BASE_SET" "all again"
else
    A=${AVAIL[0]}
    no_button_on "$A" "its processor is the only one available"
    prefs_lines | grep -q SettingCpuCoreCount && fail "a click on the only available meter wrote the store"
    note "one processor available (meter $A): no button drawn, the click changes nothing"
fi

# ---------------------------------------------------------------- resize
# The meters follow the panel's width. Read from the screen: along a row
# through the meters, the runs of pixels that differ from the panel's own
# background (its left margin) are the meters. The Qt Quick panel has no
# margin: the row starts a pixel to its left, on the window's background.
meter_runs() {   # meter_runs <panel width>: "<count> <width> <width> ..."
    local row=$(( MY[0] + 10 ))
    shoot || return 1
    convert "$WORK/screen.png" -crop "$(( $1 + 1 - MARGIN ))x1+$(( PX - 1 + MARGIN ))+${row}" +repage \
        -depth 8 txt:- | awk '
        NR == 2 { bg = $3 }
        NR > 1  { if ($3 != bg) { run++ } else if (run) { runs = runs " " run; n++; run = 0 } }
        END     { if (run) { runs = runs " " run; n++ } print n + 0 runs }'
}
meters_are() {   # meters_are <panel width> <meter width> [<count>]: count (NCPU unless told) meters on the row
    local n=${3:-$NCPU} want i
    want=$n
    for (( i = 0; i < n; i++ )); do want="$want $2"; done
    [ "$2" -eq 0 ] && want=0
    meter_runs "$1" >"$WORK/runs.txt"
    [ "$(cat "$WORK/runs.txt")" = "$want" ]
}
resize_to() {    # resize_to <window width>: checks the meters at that width
    local X Y WIDTH HEIGHT SCREEN WINDOW panel_w want_w n=$NCPU
    window_resize "$1" "$WIN_H"
    panel_w=$(( $1 - (WIN_W - PW) ))
    if quick_panel; then
        # The meters keep their width; the first row holds those that fit.
        want_w=$WANT_W
        n=$(( (panel_w + 2) / (want_w + 2) ))
        [ "$n" -ge 1 ] || n=1
        [ "$n" -le "$NCPU" ] || n=$NCPU
        wait_until "$n meters $want_w wide on the first row in a window $1 wide" meters_are "$panel_w" "$want_w" "$n"
        note "window $1 wide: $n of the $NCPU meters of $want_w pixels on the first row on the screen"
        return
    fi
    want_w=$(( (panel_w - 2 * (NCPU - 1) - 2) / NCPU ))
    [ "$want_w" -gt 50 ] && want_w=50
    wait_until "$NCPU meters $want_w wide in a window $1 wide" meters_are "$panel_w" "$want_w"
    note "window $1 wide: $NCPU meters of $want_w pixels on the screen"
}
pointer_to $(( SCREEN_W - 1 )) $(( SCREEN_H - 1 ))
NARROW_W=$(( WIN_W - PW + 2 + 22 * NCPU + 2 * (NCPU - 1) - 1 ))   # just short of 22 per meter
[ "$NARROW_W" -lt 250 ] && NARROW_W=250
# The Qt Quick panel's: room for about half the meters on the first row.
quick_panel && NARROW_W=$(( WIN_W - PW + (NCPU + 1) / 2 * (WANT_W + 2) + WANT_W / 2 ))
resize_to "$NARROW_W"
resize_to "$WIN_W"

# ---------------------------------------------------------------- quit
demo_quit
demo_exited() { ! kill -0 "$DEMO_PID" 2>/dev/null; }
wait_until "the demo to quit on Ctrl+Q" demo_exited
wait "$DEMO_PID"; DEMO_STATUS=$?
[ "$DEMO_STATUS" -eq 0 ] || fail "the demo ended with exit code $DEMO_STATUS"
demo_lines | grep -qxF "screenshot $(demo_path "$SHOT")" || fail "the demo did not report its screenshot"
SIZE=$(identify -format '%wx%h' "$SHOT" 2>/dev/null) || fail "the screenshot is not a picture"
[ "$SIZE" = "${WIN_W}x${WIN_H}" ] || fail "the screenshot is $SIZE, the window ${WIN_W}x${WIN_H}"
note "Ctrl+Q: the demo quit with exit code 0, with its $LOAD load threads, and saved a $SIZE screenshot"

FAILED=0
echo "e2e: passed"
