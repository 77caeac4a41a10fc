#!/usr/bin/env bash
# bench/idle-cost.sh <zucpuinfo-demo> [seconds]
# The whole process's cost at rest: starts the demo host under Xvfb with no
# load, and htop with a refresh of one second (-d 10) in a detached tmux
# session, then measures the CPU time (utime + stime from /proc/PID/stat)
# that each of them uses over the same interval (60 s unless told).
# Needs Xvfb, htop and tmux.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: bench/idle-cost.sh <zucpuinfo-demo> [seconds]" >&2
    exit 2
fi
DEMO=$1
SECONDS_TO_MEASURE=${2:-60}
[ -x "$DEMO" ] || { echo "idle-cost: $DEMO is missing; build the demo first" >&2; exit 1; }
for tool in Xvfb htop tmux; do
    command -v "$tool" >/dev/null || { echo "idle-cost: $tool is missing (apt-get install xvfb htop tmux)" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zuidle.XXXXXX")
XVFB_PID=""
DEMO_PID=""
SESSION="zuidle-$$"
cleanup() {
    [ -n "$DEMO_PID" ] && kill "$DEMO_PID" 2>/dev/null || true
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

# The demo, no load, its preferences in a file of its own; "ready" comes
# once the window is shown and the first sample is in.
env -u WAYLAND_DISPLAY DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb TMPDIR="$WORK" \
    "$DEMO" --prefs "$WORK/prefs.ini" >"$WORK/demo.out" 2>"$WORK/demo.err" &
DEMO_PID=$!
for _ in $(seq 1 200); do
    grep -q '^ready' "$WORK/demo.out" 2>/dev/null && break
    kill -0 "$DEMO_PID" 2>/dev/null || { cat "$WORK/demo.err" >&2; echo "idle-cost: the demo ended early" >&2; exit 1; }
    sleep 0.1
done
grep -q '^ready' "$WORK/demo.out" || { echo "idle-cost: the demo never became ready" >&2; exit 1; }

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
sleep "$SECONDS_TO_MEASURE"
DEMO_END=$(ticks "$DEMO_PID") || { echo "idle-cost: the demo ended during the measurement" >&2; exit 1; }
HTOP_END=$(ticks "$HTOP_PID") || { echo "idle-cost: htop ended during the measurement" >&2; exit 1; }
DEMO_NS_END=$(runtime_ns "$DEMO_PID")
HTOP_NS_END=$(runtime_ns "$HTOP_PID")

HZ=$(getconf CLK_TCK)
awk -v d0="$DEMO_START" -v d1="$DEMO_END" -v h0="$HTOP_START" -v h1="$HTOP_END" \
    -v dn0="$DEMO_NS_START" -v dn1="$DEMO_NS_END" -v hn0="$HTOP_NS_START" -v hn1="$HTOP_NS_END" \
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
    if (demons != "" && htopns > 0) { d = demons; h = htopns } else { d = demo / hz * 1e9; h = htop / hz * 1e9 }
    printf "\n"
    if (h > 0)
        printf "demo / htop: %.3f (goal: below 0.2); ", d / h
    printf "demo: %.4f %% of one core (goal: below 0.1 %%)\n", 100 * d / 1e9 / secs
}'
