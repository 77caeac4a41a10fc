#!/usr/bin/env bash
# .ci/check-free-space.sh "<Qt major> <arch>"...
# A whole ./run test fills some 5.3 GB in the tree (the builds, and two
# wine prefixes of about 1 GB each) and, where Qt for Windows of a target
# given is not cached yet, up to 2.4 GB more in the user's cache while it
# builds (a cold run peaked at 7.6 GB in all; warm, the compiler cache and
# the Debian 12 system grow by less than 1 GB). Asked for: those and a fifth
# more. A disk that fills midway fails later steps with messages that do
# not say so; this says so first. What the tree's build folders hold counts
# as theirs, since the run reuses them.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
fail() { printf '\nrun: %s\n' "$*" >&2; exit 1; }

# require_free_mb <folder> <MB> <what>
require_free_mb() {
    local free_mb
    free_mb=$(df -Pm "$1" 2>/dev/null | awk 'NR == 2 { print $4 }') || free_mb=""
    [ -n "$free_mb" ] || return 0
    [ "$free_mb" -ge "$2" ] || fail "only $free_mb MB free on the file system of $1; ./run test needs about $2 MB there for $3. Free some space (rm -rf build* removes this tree's builds) and run again"
}

tree_mb=6400 cache_mb=1024
cache=${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}
for target in "$@"; do
    read -r major arch <<<"$target"
    "$ROOT/scripts/windows/build-qtbase.sh" --status --qt "$major" "$arch" >/dev/null 2>&1 || cache_mb=2900
done
builds=("$ROOT"/build*)
used_mb=0
if [ -e "${builds[0]}" ]; then
    used_mb=$(du -smc "${builds[@]}" 2>/dev/null | tail -n 1 | cut -f1) || used_mb=0
fi
tree_mb=$(( tree_mb > used_mb ? tree_mb - used_mb : 0 ))
mkdir -p "$cache" || fail "could not make the cache folder $cache"
if [ "$(stat -c %d "$ROOT")" = "$(stat -c %d "$cache")" ]; then
    require_free_mb "$ROOT" $((tree_mb + cache_mb)) "the builds in $ROOT and the caches in $cache"
else
    require_free_mb "$ROOT" "$tree_mb" "the builds in $ROOT"
    require_free_mb "$cache" "$cache_mb" "the caches in $cache"
fi
