#!/usr/bin/env bash
# scripts/arm64/in-namespace.sh COMMAND [ARG...]
# Runs COMMAND in new PID and mount namespaces (and, for a user other than
# root, a user namespace that maps that user to root), with a /proc of its
# own. Every emulated (aarch64) program runs this way: Qt 5's QProcess,
# when qemu-user refuses the clone() it asks for, takes its child's pid for
# -1 and calls kill(-1, SIGKILL). Inside these namespaces that signal
# reaches the namespace's processes only, never the machine's others.
#
# The namespace's first process (pid 1) is a small shell that starts
# COMMAND as its child and waits for it: kill(-1) spares pid 1, so the
# shell survives to report COMMAND's exit status (137 when it was killed).
# When pid 1 ends, the kernel ends whatever is left in the namespace.
# With --check, prints the namespace's own view (its shell's pid, 1, and
# the processes it sees) and checks it before running anything.
set -euo pipefail
fail() { echo "in-namespace.sh: $*" >&2; exit 125; }

check=""
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
[ $# -gt 0 ] || [ -n "$check" ] || fail "usage: in-namespace.sh [--check] COMMAND [ARG...]"
command -v unshare >/dev/null || fail "unshare (util-linux) is missing"

if [ "$(id -u)" -eq 0 ]; then
    ns=(unshare --mount --pid --fork --mount-proc --propagation private)
else
    ns=(unshare --user --map-root-user --mount --pid --fork --mount-proc --propagation private)
fi

# Inside: refuse to go on unless this is pid 1 of a namespace whose /proc
# shows only its own processes, then run the command as a child.
# The outer PID namespace is named in ZU_OUTER_PID_NS and the new one in
# ZU_PID_NS: scripts/arm64/qemu-run.sh runs nothing unless it finds itself
# in the second and not the first.
outer_ns=$(readlink /proc/self/ns/pid) || fail "cannot read /proc/self/ns/pid"
inner='
set -u
[ "$$" = 1 ] || { echo "in-namespace.sh: not pid 1 of a new PID namespace (pid $$); nothing run" >&2; exit 125; }
ZU_PID_NS=$(readlink /proc/self/ns/pid) && [ "$ZU_PID_NS" != "$ZU_OUTER_PID_NS" ] \
    || { echo "in-namespace.sh: still in the outer PID namespace; nothing run" >&2; exit 125; }
export ZU_PID_NS
for p in /proc/[0-9]*; do
    p=${p#/proc/}
    [ "$p" -lt 100 ] 2>/dev/null || { echo "in-namespace.sh: /proc shows pid $p: not a private /proc; nothing run" >&2; exit 125; }
done
if [ -n "$ZU_NS_CHECK" ]; then
    echo "in-namespace.sh: inside, this shell is pid $$; the processes it sees:"
    ps -e -o pid=,comm= || exit 125
    [ $# -gt 0 ] || exit 0
fi
"$@" &
child=$!
trap "kill -TERM $child 2>/dev/null" TERM INT HUP
wait $child; status=$?
# A signal that interrupted the wait: wait once more for the real status.
kill -0 $child 2>/dev/null && { wait $child; status=$?; }
exit $status
'
ZU_OUTER_PID_NS="$outer_ns" ZU_NS_CHECK="$check" exec "${ns[@]}" bash -c "$inner" in-namespace "$@"
