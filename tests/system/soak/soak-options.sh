#!/usr/bin/env bash
# tests/system/soak/soak-options.sh <soak executable>
#
# The soak's command line, without a soak: the help, and bad arguments
# refused with a message and exit code 2 before any refresh is made. Each
# run is cut off after 20 seconds, far sooner than a full soak would end.
set -uo pipefail

SOAK=${1:?usage: soak-options.sh <soak executable>}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zucpuinfo-soak-options.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# Neither a display nor a platform: the options are read before either
# is needed.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

FAILED=0
# expect <exit code> <stdout pattern> <stderr pattern> <args...>: one run,
# '' for an output that must be empty.
expect() {
    local code=$1 out=$2 err=$3 status=0; shift 3
    timeout 20 "$SOAK" "$@" >"$WORK/out" 2>"$WORK/err" || status=$?
    local problem=""
    [ "$status" -eq "$code" ] || problem="exit code $status, not $code"
    if [ -z "$out" ]; then [ -s "$WORK/out" ] && problem+=" stdout not empty"
    else grep -q -e "$out" "$WORK/out" || problem+=" stdout lacks '$out'"; fi
    if [ -z "$err" ]; then [ -s "$WORK/err" ] && problem+=" stderr not empty"
    else grep -q -e "$err" "$WORK/err" || problem+=" stderr lacks '$err'"; fi
    grep -q '^soak: [0-9]* refreshes' "$WORK/out" && problem+=" it soaked"
    if [ -n "$problem" ]; then
        FAILED=$(( FAILED + 1 ))
        echo "soak-options: FAIL: $* :$problem"
        echo "  stdout:"; sed 's/^/    /' "$WORK/out"
        echo "  stderr:"; sed 's/^/    /' "$WORK/err"
    fi
}

for help in --help -h; do
    expect 0 '^Usage: ' '' "$help"
    for option in --refreshes --seed --rss-limit --help; do
        expect 0 "^ *\(-h, \)\?$option" '' "$help"
    done
done
expect 0 '^Usage: ' '' --refreshes 5 --help

try="^Try 'zucpuinfo-soak --help' for more information\.\$"
bad_arguments=(
    "--bogus|^zucpuinfo-soak: unknown option 'bogus'\$"
    "-x|^zucpuinfo-soak: unknown option 'x'\$"
    "extra|^zucpuinfo-soak: unexpected argument 'extra'\$"
    "--refreshes|^zucpuinfo-soak: missing value after '--refreshes'\$"
    "--refreshes 0|^zucpuinfo-soak: --refreshes needs a whole number, 1 or more, not '0'\$"
    "--refreshes -5|--refreshes needs .* not '-5'\$"
    "--refreshes ten|--refreshes needs .* not 'ten'\$"
    "--refreshes 1.5|--refreshes needs .* not '1.5'\$"
    "--refreshes 99999999999999999999|--refreshes needs .* not '99999999999999999999'\$"
    "--seed -1|^zucpuinfo-soak: --seed needs a whole number, 0 or more, not '-1'\$"
    "--seed 18446744073709551616|--seed needs .* not '18446744073709551616'\$"
    "--rss-limit -1|^zucpuinfo-soak: --rss-limit needs a number of MiB, 0 or more, not '-1'\$"
    "--rss-limit inf|--rss-limit needs .* not 'inf'\$"
    "--rss-limit nan|--rss-limit needs .* not 'nan'\$"
    "--rss-limit lots|--rss-limit needs .* not 'lots'\$"
)
for case in "${bad_arguments[@]}"; do
    # shellcheck disable=SC2086  # the words of one case
    expect 2 '' "${case#*|}" ${case%%|*}
    # shellcheck disable=SC2086
    expect 2 '' "$try" ${case%%|*}
done

# An unknown option that holds control bytes is named with them escaped,
# and nothing a terminal acts on reaches standard error.
expect 2 '' "^zucpuinfo-soak: unknown option '\\\\x1b\\]0;x\\\\x07'\$" "--$(printf '\033]0;x\007')"
timeout 20 "$SOAK" "--$(printf '\033]0;x\007')" >/dev/null 2>"$WORK/err"
if LC_ALL=C tr -d '\n' <"$WORK/err" | LC_ALL=C grep -q '[[:cntrl:]]'; then
    FAILED=$(( FAILED + 1 ))
    echo "soak-options: FAIL: control bytes of an unknown option reach standard error:"; od -c "$WORK/err" | sed 's/^/    /'
fi

# Help that cannot be written is a failure, not a silent exit 0.
timeout 20 "$SOAK" --help >/dev/full 2>"$WORK/err"; status=$?
if [ "$status" -ne 1 ] || ! grep -q '^zucpuinfo-soak: cannot write to standard output: ' "$WORK/err"; then
    FAILED=$(( FAILED + 1 ))
    echo "soak-options: FAIL: --help >/dev/full: exit code $status, stderr:"; sed 's/^/    /' "$WORK/err"
fi

echo "soak-options: ${#bad_arguments[@]} bad arguments and the help tried, $FAILED failed"
[ "$FAILED" -eq 0 ]
