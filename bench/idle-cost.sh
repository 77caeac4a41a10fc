#!/usr/bin/env bash
# bench/idle-cost.sh <zucpuinfo-demo> [seconds] [--quick <zucpuinfo-quick-demo>]
# The whole process's cost at rest: starts the demo host under Xvfb with no
# load, and htop with a refresh of one second (-d 10) in a detached tmux
# session, then measures the CPU time (utime + stime from /proc/PID/stat)
# that each of them uses over the same interval (60 s unless told).
# With --quick, the Qt Quick demo as well, at rest on the same display
# beside the widget demo and measured over the same interval: its cost
# against the widget demo's (goal: at most 1.5 times). Beside them, for
# where the time goes, the Qt Quick demo with Qt Quick's software renderer
# (QT_QUICK_BACKEND=software): Xvfb has no GPU, and the default renderer
# draws through OpenGL rasterized by the processors (Mesa's llvmpipe).
# Needs Xvfb, htop and tmux.
set -euo pipefail

USAGE="usage: bench/idle-cost.sh <zucpuinfo-demo> [seconds] [--quick <zucpuinfo-quick-demo>]"
QUICK_DEMO=""
ARGS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) QUICK_DEMO=${2:?$USAGE}; shift 2 ;;
        *) ARGS+=("$1"); shift ;;
    esac
done
if [ ${#ARGS[@]} -lt 1 ] || [ ${#ARGS[@]} -gt 2 ]; then
    echo "$USAGE" >&2
    exit 2
fi
DEMO=${ARGS[0]}
SECONDS_TO_MEASURE=${ARGS[1]:-60}
[ -x "$DEMO" ] || { echo "idle-cost: $DEMO is missing; build the demo first" >&2; exit 1; }
[ -z "$QUICK_DEMO" ] || [ -x "$QUICK_DEMO" ] || { echo "idle-cost: $QUICK_DEMO is missing; build it first" >&2; exit 1; }
for tool in Xvfb htop tmux; do
    command -v "$tool" >/dev/null || { echo "idle-cost: $tool is missing (apt-get install xvfb htop tmux)" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zuidle.XXXXXX")
XVFB_PID=""
DEMO_PID=""
QUICK_PID=""
SOFT_PID=""
SESSION="zuidle-$$"
cleanup() {
    [ -n "$DEMO_PID" ] && kill "$DEMO_PID" 2>/dev/null || true
    [ -n "$QUICK_PID" ] && kill "$QUICK_PID" 2>/dev/null || true
    [ -n "$SOFT_PID" ] && kill "$SOFT_PID" 2>/dev/null || true
    tmux kill-session -t "$SESSION" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A display number that nobody uses.
DISPLAY_NUMBER=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        DISPLAY_NUMBER=$n
        break
    fi
done
[ -n "$DISPLAY_NUMBER" ] || { echo "idle-cost: no free X display number" >&2; exit 1; }
Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || { cat "$WORK/xvfb.log" >&2; echo "idle-cost: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done

# A demo, no load, its preferences in a file of its own; "ready" comes
# once the window is shown and the first sample is in.
# start_demo <executable> <name> [VAR=value...]: STARTED is its process.
start_demo() {
    env -u WAYLAND_DISPLAY DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb TMPDIR="$WORK" "${@:3}" \
        "$1" --prefs "$WORK/$2.ini" >"$WORK/$2.out" 2>"$WORK/$2.err" &
    STARTED=$!
    for _ in $(seq 1 200); do
        grep -q '^ready' "$WORK/$2.out" 2>/dev/null && break
        kill -0 "$STARTED" 2>/dev/null || { cat "$WORK/$2.err" >&2; echo "idle-cost: $2 ended early" >&2; exit 1; }
        sleep 0.1
    done
    grep -q '^ready' "$WORK/$2.out" || { echo "idle-cost: $2 never became ready" >&2; exit 1; }
}
start_demo "$DEMO" demo
DEMO_PID=$STARTED
if [ -n "$QUICK_DEMO" ]; then
    start_demo "$QUICK_DEMO" quick
    QUICK_PID=$STARTED
    start_demo "$QUICK_DEMO" quick-software QT_QUICK_BACKEND=software
    SOFT_PID=$STARTED
fi

tmux new-session -d -s "$SESSION" -x 160 -y 50 "exec htop -d 10"
HTOP_PID=$(tmux list-panes -t "$SESSION" -F '#{pane_pid}' | head -n 1)
[ -n "$HTOP_PID" ] && kill -0 "$HTOP_PID" 2>/dev/null || { echo "idle-cost: htop did not start" >&2; exit 1; }

# utime + stime of a process, in clock ticks (fields 14 and 15, counted
# after the command name, which may hold spaces).
ticks() {
    local stat
    stat=$(cat "/proc/$1/stat") || return 1
    stat=${stat##*) }
    awk '{ print $12 + $13 }' <<<"$stat"
}

# Run time of all of a process's threads in nanoseconds, from the
# scheduler's statistics (finer than the clock ticks); empty where the
# kernel keeps none.
runtime_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { if (NR > 0) printf "%.0f", s }'
}

# Both settle for a few seconds before the interval starts.
sleep 3
DEMO_START=$(ticks "$DEMO_PID")
HTOP_START=$(ticks "$HTOP_PID")
DEMO_NS_START=$(runtime_ns "$DEMO_PID")
HTOP_NS_START=$(runtime_ns "$HTOP_PID")
if [ -n "$QUICK_PID" ]; then
    QUICK_START=$(ticks "$QUICK_PID")
    QUICK_NS_START=$(runtime_ns "$QUICK_PID")
    SOFT_START=$(ticks "$SOFT_PID")
    SOFT_NS_START=$(runtime_ns "$SOFT_PID")
fi
sleep "$SECONDS_TO_MEASURE"
DEMO_END=$(ticks "$DEMO_PID") || { echo "idle-cost: the demo ended during the measurement" >&2; exit 1; }
HTOP_END=$(ticks "$HTOP_PID") || { echo "idle-cost: htop ended during the measurement" >&2; exit 1; }
DEMO_NS_END=$(runtime_ns "$DEMO_PID")
HTOP_NS_END=$(runtime_ns "$HTOP_PID")
if [ -n "$QUICK_PID" ]; then
    QUICK_END=$(ticks "$QUICK_PID") || { echo "idle-cost: the Qt Quick demo ended during the measurement" >&2; exit 1; }
    QUICK_NS_END=$(runtime_ns "$QUICK_PID")
    SOFT_END=$(ticks "$SOFT_PID") || { echo "idle-cost: the Qt Quick demo (software) ended during the measurement" >&2; exit 1; }
    SOFT_NS_END=$(runtime_ns "$SOFT_PID")
fi

HZ=$(getconf CLK_TCK)
awk -v d0="$DEMO_START" -v d1="$DEMO_END" -v h0="$HTOP_START" -v h1="$HTOP_END" \
    -v dn0="$DEMO_NS_START" -v dn1="$DEMO_NS_END" -v hn0="$HTOP_NS_START" -v hn1="$HTOP_NS_END" \
    -v q0="${QUICK_START:-}" -v q1="${QUICK_END:-}" -v qn0="${QUICK_NS_START:-}" -v qn1="${QUICK_NS_END:-}" \
    -v s0="${SOFT_START:-}" -v s1="${SOFT_END:-}" -v sn0="${SOFT_NS_START:-}" -v sn1="${SOFT_NS_END:-}" \
    -v hz="$HZ" -v secs="$SECONDS_TO_MEASURE" -v cpus="$(nproc)" '
function row(name, ticks, ns) {
    if (ns != "")
        printf "| %s | %.2f | %.3f | %.4f | %.4f |\n", name, ticks / hz, 100 * ticks / hz / secs, ns / 1e9, 100 * ns / 1e9 / secs
    else
        printf "| %s | %.2f | %.3f | n/a | n/a |\n", name, ticks / hz, 100 * ticks / hz / secs
}
BEGIN {
    demo = d1 - d0; htop = h1 - h0
    demons = (dn0 != "" && dn1 != "") ? dn1 - dn0 : ""
    htopns = (hn0 != "" && hn1 != "") ? hn1 - hn0 : ""
    printf "Whole process at rest (%d s, %d processors; utime + stime in clock ticks of %d ms, and the scheduler'"'"'s run time of all threads)\n\n", secs, cpus, 1000 / hz
    printf "| process | CPU s (utime + stime) | %% of one core | CPU s (run time) | %% of one core |\n|---|---:|---:|---:|---:|\n"
    row("zucpuinfo-demo (Xvfb, no load)", demo, demons)
    row("htop -d 10 (tmux, detached)", htop, htopns)
    quick = (q0 != "" && q1 != "") ? q1 - q0 : ""
    quickns = (qn0 != "" && qn1 != "") ? qn1 - qn0 : ""
    soft = (s0 != "" && s1 != "") ? s1 - s0 : ""
    softns = (sn0 != "" && sn1 != "") ? sn1 - sn0 : ""
    if (quick != "") {
        row("zucpuinfo-quick-demo (Xvfb, no load, beside the widget demo)", quick, quickns)
        row("zucpuinfo-quick-demo, QT_QUICK_BACKEND=software (for comparison)", soft, softns)
    }
    if (demons != "" && htopns > 0) { d = demons; h = htopns } else { d = demo / hz * 1e9; h = htop / hz * 1e9 }
    printf "\n"
    if (h > 0)
        printf "demo / htop: %.3f (goal: below 0.2); ", d / h
    printf "demo: %.4f %% of one core (goal: below 0.1 %%)\n", 100 * d / 1e9 / secs
    if (quick != "") {
        if (quickns != "" && softns != "" && demons > 0) { qd = quickns; sd = softns; wd = demons } else { qd = quick; sd = soft; wd = demo }
        if (wd > 0) {
            printf "QML panel / widget panel at rest: %.3f (goal: at most 1.5): %s\n", qd / wd, qd / wd <= 1.5 ? "met" : "NOT MET"
            printf "QML panel with the software renderer / widget panel: %.3f (for comparison)\n", sd / wd
        } else
            printf "QML panel / widget panel at rest: the widget demo used no measurable time\n"
    }
}'
