#!/usr/bin/env bash
# abi.sh check LIBRARY BASELINE SUPPRESSIONS
#     compares the ABI of the built LIBRARY with the BASELINE file (abidiff):
#     exits 0 when it is the same or only adds to it (new exported functions
#     and classes), 1 with abidiff's report when a host built against the
#     baseline would break.
# abi.sh baseline LIBRARY BASELINE
#     writes the ABI of LIBRARY into BASELINE (abidw): an intended change of
#     the ABI, committed together with the change that makes it.
# abi.sh skip REASON
#     says why this build is not compared, for ctest to count as skipped.
set -euo pipefail

usage() { echo "usage: $0 check LIBRARY BASELINE SUPPRESSIONS | baseline LIBRARY BASELINE | skip REASON" >&2; exit 2; }
case "${1:-}" in
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
[ $# -ge 2 ] || usage

need() {
    command -v "$1" >/dev/null \
        || { echo "abi.sh: $1 is missing: install abigail-tools (apt-get install abigail-tools) and run again" >&2; exit 1; }
}

# Paths and the build's folders stay out of the file, so that a baseline
# made in one checkout compares with a library built in any other.
ABIDW_OPTIONS=(--no-corpus-path --no-comp-dir-path --short-locs --type-id-style hash --drop-undefined-syms)

# dump <library> <file>: the library's ABI as abidw writes it, with Qt's
# colour-model enum of qcolor.h renamed QColorSpec, in the baseline and in
# every dump compared with it alike, so that the committed files name it by
# its class.
dump() {
    abidw "${ABIDW_OPTIONS[@]}" --out-file "$2" "$1" && sed -i "s/<enum-decl name='Sp[e]c' filepath='qcolor.h'/<enum-decl name='QColorSpec' filepath='qcolor.h'/" "$2"
}

case "$1" in
    check)
        [ $# -eq 4 ] || usage
        need abidiff
        need abidw
        library=$2 baseline=$3 suppressions=$4
        [ -f "$baseline" ] || { echo "abi.sh: no baseline $baseline; make one with the abi_baseline target" >&2; exit 1; }
        current=$(mktemp "${TMPDIR:-/tmp}/zucpuinfo-abi.XXXXXX") || exit 1
        trap 'rm -f "$current"' EXIT
        dump "$library" "$current" || { echo "abi.sh: abidw could not read $library" >&2; exit 1; }
        # --no-added-syms: what a release adds leaves every existing host
        # working; abidiff then exits non-zero for a change or a removal.
        if report=$(abidiff --no-added-syms --suppressions "$suppressions" "$baseline" "$current" 2>&1); then
            echo "the ABI of $(basename "$library") is that of $(basename "$baseline"), or adds to it"
            exit 0
        fi
        printf '%s\n\n' "$report"
        echo "abi.sh: the ABI of $(basename "$library") differs from $baseline (above); hosts built against it would break."
        echo "Keep the public classes' data members and exported functions as they are (new state goes into the private objects),"
        echo "or, for a release that breaks the ABI on purpose, raise the SONAME and remake the baseline (cmake --build <build> --target abi_baseline)."
        exit 1
        ;;
    baseline)
        [ $# -eq 3 ] || usage
        need abidw
        dump "$2" "$3" || exit 1
        echo "wrote $3 from $2; commit it with the change that alters the ABI"
        ;;
    skip)
        echo "abi_check skipped: $2"
        exit 77
        ;;
    *) usage ;;
esac
