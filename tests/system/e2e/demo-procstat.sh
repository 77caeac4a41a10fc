#!/usr/bin/env bash
# tests/system/e2e/demo-procstat.sh <demo executable>
#
# The real demo (linked with the real platform layer) with a /proc/stat
# that is not the kernel's: a file bind-mounted over it in a mount
# namespace of the demo's own. Empty, only the total line, cut in the
# middle of a processor's line, or random bytes: the demo says that it
# cannot measure, exits 1 and never prints "ready". Needs unshare and
# mount (root); skipped (77) where no namespace can be made.
set -uo pipefail

DEMO=${1:?usage: demo-procstat.sh <demo executable>}
command -v unshare >/dev/null || { echo "demo-procstat: SKIP: unshare is not installed"; exit 77; }
unshare -m true 2>/dev/null || { echo "demo-procstat: SKIP: no mount namespace can be made here"; exit 77; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-procstat.XXXXXX")
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$WORK/config
mkdir -p "$XDG_CONFIG_HOME"

TOTAL='cpu  57368 0 15987 1747503 1055 0 1608 36 0 0'
: >"$WORK/empty"
printf '%s\n' "$TOTAL" >"$WORK/total"
printf '%s\ncpu0 2041 0 1067 118153 26 0 848 3 0 0\ncpu1 66' "$TOTAL" >"$WORK/cut"
head -c 4096 /dev/urandom | tr -d 'c' >"$WORK/random"

PASSED=0
FAILED=0
for name in empty total cut random; do
    STATUS=0
    timeout 60 unshare -m /bin/sh -c 'mount --bind "$1" /proc/stat || exit 77; shift; exec "$@"' \
        sh "$WORK/$name" "$DEMO" --prefs "$WORK/prefs.ini" --quit-after 1 \
        >"$WORK/out" 2>"$WORK/err" || STATUS=$?
    if [ "$STATUS" -eq 77 ]; then
        echo "demo-procstat: SKIP: no file can be mounted over /proc/stat here"; cat "$WORK/err"
        rm -rf "$WORK"; exit 77
    fi
    if [ "$STATUS" -eq 1 ] && ! grep -q '^ready' "$WORK/out" \
        && grep -q '^zucpuinfo-demo: cannot measure the processor loads: /proc/stat ' "$WORK/err"; then
        PASSED=$(( PASSED + 1 ))
    else
        FAILED=$(( FAILED + 1 ))
        echo "demo-procstat: FAIL: /proc/stat $name: exit code $STATUS; stdout:"; sed 's/^/    /' "$WORK/out"
        echo "  stderr:"; sed 's/^/    /' "$WORK/err"
    fi
done

echo "demo-procstat: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ] && rm -rf "$WORK"
[ "$FAILED" -eq 0 ]
