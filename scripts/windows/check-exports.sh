#!/usr/bin/env bash
# scripts/windows/check-exports.sh <libzucpuinfo.so> <zucpuinfo.dll>
#
# Compares the export table of the Windows DLL with the dynamic symbols of
# the Linux library, both demangled. The DLL must export the component's
# classes and functions that the Linux library exports, and nothing else:
# - the sizes (size_t) read as one type: unsigned long on 64-bit Linux is
#   unsigned long long on 64-bit Windows and unsigned int on 32-bit;
# - moc's qt_static_metacall is exported on Windows only (Qt's Windows
#   export of QObject classes);
# - what ELF exports as vague linkage (standard library templates and their
#   type information, such as std::shared_ptr's counter base, type name
#   strings, function-local statics, linker symbols) Windows does not; nor
#   the weak copies of Qt's inline functions and the standard library's
#   templates that a build without inlining (Debug) emits out of line, which
#   the Linux library exports as weak symbols: a weak symbol missing from
#   the DLL counts only where it names one of the component's own (Zu) types.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 <libzucpuinfo.so> <zucpuinfo.dll>" >&2; exit 2; }
SO=$1 DLL=$2
[ -f "$SO" ] && [ -f "$DLL" ] || { echo "check-exports: missing $SO or $DLL" >&2; exit 2; }

OBJDUMP=objdump
for prefix in x86_64-w64-mingw32 i686-w64-mingw32; do
    command -v "$prefix-objdump" >/dev/null && { OBJDUMP=$prefix-objdump; break; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/check-exports.XXXXXX")
trap 'rm -rf "$work"' EXIT

normalise() { c++filt | sed -e 's/unsigned long long/size_t/g' -e 's/unsigned long/size_t/g' -e 's/unsigned int/size_t/g' | sort -u; }

nm -D --defined-only "$SO" | awk '{print $3}' | normalise \
    | grep -v -e '^std::' -e '^void std::' -e '^__gnu_cxx::' -e '^typeinfo name for ' -e '^typeinfo for std::' -e '::unknown$' \
              -e '::__digits$' -e '^_edata$' -e '^_end$' -e '^__bss_start$' -e '^_init$' -e '^_fini$' \
              -e ' std::_Rb_tree' -e '^std::_Rb_tree' > "$work/linux" || true
nm -D --defined-only "$SO" | awk '$2 ~ /^[WVu]$/ {print $3}' | normalise > "$work/linux-weak" || true
"$OBJDUMP" -p "$DLL" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
    | awk '$1 ~ /^\[/ && NF >= 2 {print $NF}' | grep -v '^Table$' | normalise \
    | grep -v '::qt_static_metacall(' > "$work/windows" || true

[ -s "$work/windows" ] || { echo "check-exports: $DLL exports nothing" >&2; exit 1; }
status=0
if ! comm -13 "$work/linux" "$work/windows" | { ! grep .; } >"$work/extra"; then
    echo "check-exports: $DLL exports what the Linux library does not:" >&2; cat "$work/extra" >&2; status=1
fi
if ! comm -23 "$work/linux" "$work/windows" | comm -23 - <(grep -v 'Zu' "$work/linux-weak") \
        | { ! grep .; } >"$work/missing"; then
    echo "check-exports: $DLL lacks exports of the Linux library:" >&2; cat "$work/missing" >&2; status=1
fi
[ $status -ne 0 ] || echo "check-exports: $(wc -l <"$work/windows") exports of $(basename "$DLL") match the Linux library's"
exit $status
