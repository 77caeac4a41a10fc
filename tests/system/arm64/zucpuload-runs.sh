#!/usr/bin/env bash
# zucpuload-runs.sh <emulator> <zucpuload>: the emulated tool prints two
# samples of the real machine's load, and under taskset marks the
# processors outside its affinity with an x. Skipped where taskset is missing or one processor is all.
set -uo pipefail
EMU=$1 TOOL=$2
out=$("$EMU" "$TOOL" --count 2 --interval-ms 200 2>&1) || { echo "$out"; echo "zucpuload failed"; exit 1; }
echo "$out"
[ "$(grep -c . <<<"$out")" -ge 2 ] || { echo "zucpuload printed fewer than two lines"; exit 1; }
command -v taskset >/dev/null || { echo "SKIP: no taskset"; exit 77; }
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
pinned=$(taskset -c "$cpu" "$EMU" "$TOOL" --count 1 --interval-ms 200 2>&1) || { echo "$pinned"; echo "zucpuload under taskset failed"; exit 1; }
echo "under taskset -c $cpu:"; echo "$pinned"
[ "$(nproc --all)" -gt 1 ] || { echo "SKIP: one processor: nothing lies outside the affinity"; exit 77; }
# Each processor's fraction carries an x when it lies outside the affinity.
grep -Eq '[0-9]x( |$)' <<<"$pinned" || { echo "no processor is marked as outside the affinity (x) under taskset -c $cpu"; exit 1; }
echo "zucpuload ran under qemu-user, free and under taskset"
