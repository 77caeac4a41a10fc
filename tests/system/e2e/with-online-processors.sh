#!/usr/bin/env bash
# tests/system/e2e/with-online-processors.sh <list> <command> [args...]
#
# Runs the command in a private mount namespace in which
# /sys/devices/system/cpu/online reads <list> (a processor list such as
# "0-1"), so that what counts the online processors there (glibc's
# sysconf(_SC_NPROCESSORS_ONLN), and wine's processor count with it) sees
# a smaller machine, while the rest of the system stays as it is. The
# command also gets ZU_E2E_EXPECT_CPUS, the number of processors in <list>,
# so that it can check the smaller machine is what it sees.
#
# Exits with the command's status; 77 (skipped) where no such namespace can
# be made here (not root, no unshare, a /sys that refuses the mount).
set -uo pipefail

case "${1:-}" in
    -h|--help) sed -n '2,/^set -uo/{/^set -uo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
esac
[ $# -ge 2 ] || { echo "usage: $0 <list> <command> [args...]" >&2; echo "Try '$0 --help' for more information." >&2; exit 2; }
LIST=$1; shift
skip() { echo "with-online-processors: $*; skipping"; exit 77; }

[[ $LIST =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]] || { echo "with-online-processors: not a processor list: '$LIST'" >&2; exit 2; }
COUNT=0
IFS=, read -r -a parts <<<"$LIST"
for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then COUNT=$(( COUNT + ${part#*-} - ${part%-*} + 1 )); else COUNT=$(( COUNT + 1 )); fi
done

[ "$(id -u)" -eq 0 ] || skip "a private mount namespace needs root"
command -v unshare >/dev/null 2>&1 || skip "unshare is missing (util-linux)"
[ -f /sys/devices/system/cpu/online ] || skip "no /sys/devices/system/cpu/online"
unshare --mount --propagation private true 2>/dev/null || skip "no private mount namespace can be made here"

FILE=$(mktemp "${TMPDIR:-/tmp}/online.XXXXXX") || exit 1
trap 'rm -f "$FILE"' EXIT
echo "$LIST" >"$FILE"
export ZU_E2E_EXPECT_CPUS=$COUNT
# 77 from inside the namespace when the mount is refused.
unshare --mount --propagation private sh -c '
    mount --bind "$0" /sys/devices/system/cpu/online 2>/dev/null || exit 77
    [ "$(getconf _NPROCESSORS_ONLN)" = "$ZU_E2E_EXPECT_CPUS" ] || exit 77
    exec "$@"' "$FILE" "$@"
STATUS=$?
[ "$STATUS" -eq 77 ] && echo "with-online-processors: the online list could not be replaced here (or the command skipped)"
exit "$STATUS"
