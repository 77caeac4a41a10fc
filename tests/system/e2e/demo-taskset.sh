#!/usr/bin/env bash
# tests/system/e2e/demo-taskset.sh <demo executable>
#
# The demo with the real backend, off screen, started under taskset -c 0,2:
# every other processor is unavailable, the enabled set is 0,2, and every
# load thread ends up pinned inside it (read back from the kernel in
# /proc/PID/task/*/status). Then a stored set that reaches outside (1-2)
# comes back as the part the demo may use (2), with the threads there.
# Exit 77 (skipped) where taskset is missing or this process may not use
# processors 0, 1 and 2.
set -uo pipefail

DEMO=${1:?usage: demo-taskset.sh <demo executable>}
ZU_TEST=demo-taskset
DEADLINE=${ZU_E2E_DEADLINE:-30}   # seconds for any one condition
LOAD=3
# shellcheck source=../common.sh
. "$(dirname "$0")/../common.sh"

command -v taskset >/dev/null 2>&1 || { echo "demo-taskset: taskset is missing; skipping"; exit 77; }
ALLOWED=" $(expand_list "$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/$$/status)")"
for c in 0 1 2; do
    case "$ALLOWED" in
        *" $c "*) ;;
        *) echo "demo-taskset: needs processors 0, 1 and 2, this process may use ${ALLOWED# }; skipping"; exit 77 ;;
    esac
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-taskset.XXXXXX")
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
DEMO_PID=""
FAILED=1
# Each start of the demo writes files of its own (demo-N.out, demo-N.err),
# so that nothing a former one wrote, or still writes, can be read as its.
RUNS=0
OUT=""
ERR=""

# What fail prints before it exits (common.sh).
fail_details() {
    for f in "$OUT" "$ERR"; do
        [ -n "$f" ] && [ -s "$WORK/$f" ] && { echo "---- $f" >&2; tail -n 20 "$WORK/$f" >&2; }
    done
    [ -n "$DEMO_PID" ] && [ -d "/proc/$DEMO_PID/task" ] && { echo "---- load threads" >&2; worker_sets >&2; }
}

stop_demo() {
    stop_process "$DEMO_PID"
    DEMO_PID=""
}
cleanup() {
    stop_demo
    [ "$FAILED" -eq 0 ] && rm -rf "$WORK"
}
trap cleanup EXIT

ready() { grep -aq '^ready ' "$WORK/$OUT"; }

# check_run <prefs file> <expected set>: the ready line and the threads.
check_run() {
    local ncpu want_count want_unavailable others=() i line
    RUNS=$((RUNS + 1)) && OUT=demo-$RUNS.out && ERR=demo-$RUNS.err
    : >"$WORK/$OUT"
    taskset -c 0,2 "$DEMO" --prefs "$1" --load "$LOAD" --quit-after 60 >"$WORK/$OUT" 2>"$WORK/$ERR" &
    DEMO_PID=$!
    wait_until "\"ready\" from the demo" ready
    line=$(grep -a -m 1 '^ready ' "$WORK/$OUT")
    ncpu=$(awk '{ print $3 }' <<<"$line")
    for (( i = 0; i < ncpu; i++ )); do [ "$i" -eq 0 ] || [ "$i" -eq 2 ] || others+=("$i"); done
    want_count=$(expand_list "$2" | wc -w)
    want_unavailable=$(list_text "${others[@]}")
    [[ "$line" =~ ^ready\ cpus\ $ncpu\ mask\ 0x[0-9a-f]+\ count\ $want_count\ set\ $2\ unavailable\ $want_unavailable\ window\ [0-9]+$ ]] \
        || fail "the demo started with \"$line\", expected set $2 (count $want_count) and unavailable $want_unavailable"
    echo "demo-taskset: $line"
    wait_until "load threads on processors $2" workers_on "$(expand_list "$2")"
    echo "demo-taskset: the $LOAD load threads run on processors $2"
    stop_demo
}

check_run "$WORK/fresh.ini" 0,2
printf '[General]\nDemoEnabledProcessors="1-2"\n' >"$WORK/stored.ini"
check_run "$WORK/stored.ini" 2

FAILED=0
echo "demo-taskset: passed"
