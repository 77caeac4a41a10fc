#!/usr/bin/env bash
# tests/auto/diagnostics/log/many-writers.sh <build-dir> [RUNS] [REPORTS]
# Runs the diagnostic log's many-writer case RUNS times (10), with REPORTS
# reports per writer (2000), the whole test pinned to two processors with
# taskset where there is one, each run in a temporary folder of its own,
# and prints one line per run: how long it took and how many reports were
# lost or dropped after the bounded wait for the lock. Exits with status 0
# only when no run lost or dropped a report.
set -euo pipefail

[ $# -ge 1 ] && [ $# -le 3 ] || { echo "usage: $0 <build-dir> [RUNS] [REPORTS]" >&2; exit 2; }
TEST="$1/tests/auto/diagnostics/log/tst_diagnostics"
RUNS=${2:-10}
REPORTS=${3:-2000}
[ -x "$TEST" ] || { echo "$0: no $TEST; build the tests first" >&2; exit 2; }
case "$RUNS$REPORTS" in *[!0-9]*|"") echo "$0: RUNS and REPORTS are whole numbers" >&2; exit 2 ;; esac

PIN=()
if command -v taskset >/dev/null && taskset -c 0,1 true 2>/dev/null; then
    PIN=(taskset -c 0,1)
    echo "many-writers: $RUNS runs, $REPORTS reports per writer, pinned to processors 0 and 1"
else
    echo "many-writers: $RUNS runs, $REPORTS reports per writer (taskset cannot pin to 0,1 here: not pinned)"
fi

failed=0
for run in $(seq 1 "$RUNS"); do
    folder=$(mktemp -d "${TMPDIR:-/tmp}/zu-many-writers.XXXXXX")
    status=0
    output=$(TMPDIR=$folder ZU_LOG_WRITER_REPORTS=$REPORTS QT_QPA_PLATFORM=offscreen \
             "${PIN[@]}" "$TEST" manyWriters 2>&1) || status=$?
    rm -rf "$folder"
    printf '%s\n' "$output" | sed -n 's/^QINFO  : tst_DiagnosticLog::manyWriters([^)]*) /run '"$run"': /p'
    if [ "$status" -ne 0 ]; then
        failed=$((failed + 1))
        printf '%s\n' "$output" | grep -E '^(FAIL!|   Loc:)' | sed "s/^/run $run: /"
    fi
done
echo "many-writers: $failed of $RUNS runs failed"
[ "$failed" -eq 0 ]
