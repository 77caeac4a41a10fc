#!/usr/bin/env bash
# planted-kill.sh <qemu-user> <in-namespace.sh> <aarch64 plantedkill>
# A native sleeper is started here, outside the namespace; the emulated
# program that calls kill(-1, SIGKILL) runs inside the namespace of
# in-namespace.sh (straight under qemu-user, without qemu-run.sh's own
# nested namespace, so that the runner's namespace alone holds it), with
# a second sleeper beside it. Passes only if the signal was sent and did
# its work inside (the shell that started the program was killed: the
# runner reports 137, and the shell's last line never comes) and the
# sleeper outside still lives.
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 <qemu-user> <in-namespace.sh> <plantedkill>" >&2; exit 2; }
QEMU=$1 RUNNER=$2 PROGRAM=$3

sleep 600 &
outside=$!
trap 'kill "$outside" 2>/dev/null' EXIT
echo "planted-kill: native sleeper outside the namespace: pid $outside"

out=$("$RUNNER" bash -c 'sleep 600 & echo "planted-kill: sleeper inside: pid $! (namespace pid)"; "$0" "$1"; echo "planted-kill: not reached: the shell inside survived"' "$QEMU" "$PROGRAM" 2>&1)
status=$?
echo "$out"
echo "planted-kill: the runner exited with $status"
grep -q '^planted: calling kill(-1, SIGKILL)' <<<"$out" || { echo "planted-kill: the planted program did not run (see above)"; exit 1; }
if [ $status -ne 137 ] || grep -q 'not reached' <<<"$out"; then
    echo "planted-kill: the kill reached nothing inside the namespace (the shell there survived)"; exit 1
fi
kill -0 "$outside" 2>/dev/null || { echo "planted-kill: the sleeper outside the namespace was killed"; exit 1; }
echo "planted-kill: the sleeper outside (pid $outside) still lives: the kill stayed inside the namespace"
