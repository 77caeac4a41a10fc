#!/usr/bin/env bash
# run-fuzzers.sh <build dir> <seconds>
# Runs every fuzz target of the build for the given time, side by side,
# each from its checked-in seeds plus what earlier runs in the same build
# directory found. Each runs with a private temporary folder, which must
# be empty again afterwards. Prints each target's figures; exit code 1 when
# a target found a crash, a sanitizer report or a broken check (the input
# is kept in <build dir>/fuzz/artifacts/).
set -uo pipefail
BUILD=${1:?usage: run-fuzzers.sh <build dir> <seconds>}
SECONDS_EACH=${2:-60}
# libFuzzer takes 0 (also written 00) for no limit at all.
if ! [[ $SECONDS_EACH =~ ^[0-9]{1,9}$ ]] || [ $(( 10#$SECONDS_EACH )) -lt 1 ]; then
    echo "run-fuzzers: the time must be a whole number of seconds from 1 to 999999999, not '$SECONDS_EACH'" >&2
    exit 2
fi
HERE=$(cd "$(dirname "$0")" && pwd)
TARGETS="fuzz_procstat fuzz_logwriter fuzz_topology"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:print_stacktrace=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

for target in $TARGETS; do
    [ -x "$BUILD/fuzz/$target" ] || { echo "run-fuzzers: $BUILD/fuzz/$target is not built" >&2; exit 1; }
done
# The targets run in a folder of their own.
BUILD=$(cd "$BUILD" && pwd)
mkdir -p "$BUILD/fuzz/artifacts"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-fuzz.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

pids=()
for target in $TARGETS; do
    exe="$BUILD/fuzz/$target"
    corpus="$BUILD/fuzz/corpus-$target"
    mkdir -p "$corpus" "$WORK/$target-tmp"
    (
        cd "$WORK" || exit 1
        TMPDIR="$WORK/$target-tmp" "$exe" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
            -artifact_prefix="$BUILD/fuzz/artifacts/$target-" \
            "$corpus" "$HERE/corpus/$target" >"$WORK/$target.log" 2>&1
        echo $? >"$WORK/$target.rc"
    ) &
    pids+=($!)
done
wait "${pids[@]}"

status=0
for target in $TARGETS; do
    rc=$(cat "$WORK/$target.rc" 2>/dev/null || echo 1)
    log="$WORK/$target.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    units=$(find "$BUILD/fuzz/corpus-$target" -type f | wc -l)
    left=$(find "$WORK/$target-tmp" -mindepth 1 | head -5)
    printf 'fuzz: %-15s %ss: %s inputs (%s a second), %s coverage points, corpus %s inputs, peak RSS %s MB\n' \
        "$target" "$SECONDS_EACH" "${runs:-?}" "${speed:-?}" "${cov:-?}" "$units" "${rss:-?}"
    if [ "$rc" != 0 ]; then
        echo "fuzz: $target FAILED (exit code $rc); the end of its output:" >&2
        grep -v '^#[0-9]' "$log" | tail -40 >&2
        status=1
    elif [ -n "$left" ]; then
        echo "fuzz: $target left files in its temporary folder:" >&2
        echo "$left" >&2
        status=1
    fi
done
exit $status
