#!/usr/bin/env bash
# scripts/arm64/check-exports.sh <x86_64 libzucpuinfo.so> <aarch64 libzucpuinfo.so>
#
# Compares the dynamic symbols that the aarch64 library defines with those
# of the x86_64 library built from the same sources (scripts/windows/
# check-exports.sh does the same for the Windows DLL). Both are LP64 ELF
# libraries of the Itanium C++ ABI, so the mangled names themselves must
# match, except for what ELF exports as vague linkage (weak symbols:
# template instances, inline functions' statics, type information of
# classes without a key function), which comes and goes with what the
# compiler chose to inline on each processor; those are listed, not failed.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <x86_64 library> <aarch64 library>" >&2; exit 2; }
NATIVE=$1 ARM=$2
[ -f "$NATIVE" ] && [ -f "$ARM" ] || { echo "check-exports: missing $NATIVE or $ARM" >&2; exit 2; }
NM_ARM=nm
command -v aarch64-linux-gnu-nm >/dev/null && NM_ARM=aarch64-linux-gnu-nm

work=$(mktemp -d "${TMPDIR:-/tmp}/check-exports.XXXXXX")
trap 'rm -rf "$work"' EXIT

# strong <nm> <library>: the defined, non-weak dynamic symbols; weak: the weak ones.
strong() { "$1" -D --defined-only "$2" | awk '$2 !~ /^[VWvwu]$/ {print $3}' | grep -v -e '^_edata$' -e '^_end$' -e '^__bss_start' -e '^_init$' -e '^_fini$' -e '^__bss_end__$' -e '^_bss_end__$' -e '^__end__$' | sort -u; }
weak() { "$1" -D --defined-only "$2" | awk '$2 ~ /^[VWvwu]$/ {print $3}' | sort -u; }
strong nm "$NATIVE" > "$work/native"
strong "$NM_ARM" "$ARM" > "$work/arm"
weak nm "$NATIVE" > "$work/native-weak"
weak "$NM_ARM" "$ARM" > "$work/arm-weak"

[ -s "$work/arm" ] || { echo "check-exports: $ARM exports nothing" >&2; exit 1; }
status=0
if comm -13 "$work/native" "$work/arm" | c++filt | grep . >"$work/extra"; then
    echo "check-exports: the aarch64 library exports what the x86_64 one does not:" >&2; cat "$work/extra" >&2; status=1
fi
if comm -23 "$work/native" "$work/arm" | c++filt | grep . >"$work/missing"; then
    echo "check-exports: the aarch64 library lacks exports of the x86_64 one:" >&2; cat "$work/missing" >&2; status=1
fi
weakdiff=$(comm -3 "$work/native-weak" "$work/arm-weak" | wc -l)
[ "$weakdiff" -eq 0 ] || echo "check-exports: $weakdiff weak (vague-linkage) symbols differ, as inlining does (not compared)"
[ $status -ne 0 ] || echo "check-exports: $(wc -l <"$work/arm") exports of $(basename "$ARM") (aarch64) match the x86_64 library's"
exit $status
