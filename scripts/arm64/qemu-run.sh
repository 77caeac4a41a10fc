#!/usr/bin/env bash
# scripts/arm64/qemu-run.sh PROGRAM [ARG...]
# The emulator of the aarch64 build (CMAKE_CROSSCOMPILING_EMULATOR of
# cmake/aarch64-linux-gnu.cmake): runs an aarch64 program under
# qemu-user, only inside the namespaces of scripts/arm64/in-namespace.sh.
# Anywhere else it runs nothing and exits 125, so that a ctest started
# outside them fails every emulated test instead of running it: Qt 5's
# QProcess under qemu-user can call kill(-1, SIGKILL) (see in-namespace.sh).
#
# Each program gets PID and mount namespaces of its own besides, nested in
# the run's: a kill(-1) then ends the program's own children only, and
# neither ctest nor the tests running beside it.
#
# ZU_EMULATION_SKIP (a test's environment, set by the build for a test
# that cannot run under qemu-user): the program is not run; the reason is
# printed after "SKIP: " and the exit code is 77 (the test's SKIP_RETURN_CODE).
#
# qemu-aarch64-static is given no -L: the program's loader is the
# multiarch /lib/ld-linux-aarch64.so.1 (libc6:arm64), which finds the
# aarch64 libraries in /usr/lib/aarch64-linux-gnu. A -L /usr/aarch64-linux-gnu
# (the cross compiler's folder) would load that folder's libc instead, and
# every QtTest program then spins before its first test.
set -uo pipefail
fail() { echo "qemu-run.sh: $*" >&2; exit 125; }
[ $# -gt 0 ] || fail "usage: qemu-run.sh PROGRAM [ARG...]"
ns=$(readlink /proc/self/ns/pid) || fail "cannot read /proc/self/ns/pid"
if [ -z "${ZU_PID_NS:-}" ] || [ -z "${ZU_OUTER_PID_NS:-}" ] || [ "$ns" = "$ZU_OUTER_PID_NS" ]; then
    fail "refusing to run $1 outside the PID namespace of scripts/arm64/in-namespace.sh (run the tests with: scripts/arm64/in-namespace.sh ctest ...)"
fi
if [ -n "${ZU_EMULATION_SKIP:-}" ]; then
    echo "SKIP: $(basename "$1") under qemu-user: $ZU_EMULATION_SKIP"
    exit 77
fi
qemu=${ZU_QEMU_AARCH64:-qemu-aarch64-static}
command -v "$qemu" >/dev/null || fail "$qemu is missing (./run packages arm64)"
exec unshare --mount --pid --fork --mount-proc --propagation private "$qemu" "$@"
