#!/usr/bin/env bash
# tests/system/e2e/demo-quota.sh <demo executable> <recorded trees folder>
#
# The demo's --quota, off screen, on a copy of a recorded cgroup v2 tree
# that the fake platform layer reads (ZU_FAKE_TREE): the quota line the
# demo prints is the one the tree's cpu.max files give, and when the file
# changes while the demo runs, the line changes with it. The --help text
# names the four options beyond the load. Meant for the demo linked with
# the fake platform layer and ZU_FAKE_CPUS=4.
set -uo pipefail

DEMO=${1:?usage: demo-quota.sh <demo executable> <trees folder>}
TREES=${2:?usage: demo-quota.sh <demo executable> <trees folder>}
[ "${ZU_FAKE_CPUS:-}" = 4 ] || { echo "demo-quota: run with ZU_FAKE_CPUS=4"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-quota.XXXXXX")
RUNTIME=$(mktemp -d /tmp/zu-quota-rt.XXXXXX) || { echo "demo-quota: cannot make a folder in /tmp"; exit 1; }
DEMO_PID=
cleanup() {
    [ -z "$DEMO_PID" ] || kill "$DEMO_PID" 2>/dev/null
    rm -rf "$RUNTIME"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$RUNTIME
mkdir -p "$XDG_CONFIG_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

fail() { echo "demo-quota: FAIL: $*"; echo "  stdout:"; sed 's/^/    /' "$WORK/out" 2>/dev/null;
         echo "  stderr:"; sed 's/^/    /' "$WORK/err" 2>/dev/null; exit 1; }

# waits up to 90 seconds (a loaded machine) for a line of the demo's output
wait_for_line() {   # wait_for_line <regex>
    local i
    for i in $(seq 1 900); do
        grep -qx -e "$1" "$WORK/out" && return 0
        [ -n "$DEMO_PID" ] && ! kill -0 "$DEMO_PID" 2>/dev/null && return 1
        sleep 0.1
    done
    return 1
}

timeout 60 "$DEMO" --help >"$WORK/out" 2>"$WORK/err" || fail "--help exits with an error"
for option in --breakdown --quota --clock --own-share; do
    grep -q -e "^ *$option  " "$WORK/out" || fail "--help does not list $option"
done

# The process's cgroup is user.slice/box/job: job allows 3, box 2.5, the
# slice no limit, so the tightest is box's.
cp -r "$TREES/cgroupv2" "$WORK/tree" || fail "cannot copy the recorded tree"
BOX="$WORK/tree/sys/fs/cgroup/user.slice/box"
[ "$(cat "$BOX/cpu.max")" = "250000 100000" ] || fail "the recorded tree is not the one this test knows"
Q="CPU quota: 2.5 processors' worth (cgroup v2 cpu.max of /sys/fs/cgroup/user.slice/box)"

ZU_FAKE_TREE="$WORK/tree" "$DEMO" --quota >"$WORK/out" 2>"$WORK/err" &
DEMO_PID=$!
wait_for_line "ready .*" || fail "no ready line"
grep -qx -e "quota $Q" "$WORK/out" || fail "the first quota line is not the tree's: $Q"

# Each new limit is written beside the file and renamed into place, so that
# the watch never reads a file half written.
set_limit() { echo "$2" >"$1/cpu.max.new" && mv -f "$1/cpu.max.new" "$1/cpu.max"; }

# A tighter limit on box, and the line follows at the watch's next reading.
set_limit "$BOX" "75000 100000"
wait_for_line "quota CPU quota: 0.8 processors' worth (cgroup v2 cpu.max of /sys/fs/cgroup/user.slice/box)" \
    || fail "the quota line did not follow cpu.max to 0.75"
# No limit anywhere but job's own.
set_limit "$BOX" "max 100000"
wait_for_line "quota CPU quota: 3.0 processors' worth (cgroup v2 cpu.max of /sys/fs/cgroup/user.slice/box/job)" \
    || fail "the quota line did not follow to job's limit"
[ "$(grep -c '^quota ' "$WORK/out")" -eq 3 ] || fail "a quota line was printed without a change"

kill "$DEMO_PID" 2>/dev/null
wait "$DEMO_PID" 2>/dev/null
DEMO_PID=
echo "demo-quota: passed"
