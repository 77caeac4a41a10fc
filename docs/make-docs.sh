#!/usr/bin/env bash
# docs/make-docs.sh [--werror] HEADER_DIR... OUTPUT_DIR
# Makes the API reference from the given folders of installed headers and
# the guides in docs/: OUTPUT_DIR/html/ (HTML) and OUTPUT_DIR/zucpuinfo.qch
# (Qt's help format, for Qt Creator and Qt Assistant). With --werror, any
# Doxygen warning (an undocumented public member among them) fails it.
set -euo pipefail
DOCS=$(cd "$(dirname "$0")" && pwd)
usage() { echo "usage: docs/make-docs.sh [--werror] HEADER_DIR... OUTPUT_DIR" >&2; exit 2; }
case "${1:-}" in -h|--help) sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
werror=NO
if [ "${1:-}" = --werror ]; then werror=FAIL_ON_WARNINGS; shift; fi
[ $# -ge 2 ] || usage
out=${*: -1}
dirs=("${@:1:$#-1}")
for d in "${dirs[@]}"; do
    [ -d "$d" ] || { echo "make-docs.sh: no header folder $d (install the component first)" >&2; exit 1; }
done
command -v doxygen >/dev/null || { echo "make-docs.sh: doxygen is missing (apt-get install doxygen)" >&2; exit 1; }
qhg=""
for q in /usr/lib/qt6/libexec/qhelpgenerator /usr/lib/qt5/bin/qhelpgenerator; do
    [ -x "$q" ] && { qhg=$q; break; }
done
[ -n "$qhg" ] || { echo "make-docs.sh: qhelpgenerator is missing (apt-get install qt6-documentation-tools)" >&2; exit 1; }
version=$(sed -n 's/^project(ZuCpuInfo VERSION \([0-9.]*\).*/\1/p' "$DOCS/../CMakeLists.txt")

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out/html" "$out/zucpuinfo.qch"
input=""
for d in "${dirs[@]}"; do input+="$(cd "$d" && pwd) "; done
for g in "$DOCS"/*.md; do input+="$g "; done
log="$out/doxygen-warnings.log"
# qhelpgenerator is a Qt program: a runtime folder of its own keeps it quiet.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d) && export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
# Doxygen reads the paths from the environment (docs/Doxyfile).
(cd "$out" && ZU_DOC_INPUT="$input" ZU_DOC_OUTPUT="$out" ZU_DOC_WARN_AS_ERROR=$werror ZU_DOC_QHG="$qhg" \
    ZU_DOC_VERSION="$version" ZU_DOC_MAINPAGE="$DOCS/index.md" ZU_DOC_WARN_LOG="$log" doxygen "$DOCS/Doxyfile") \
    || { cat "$log" >&2; echo "make-docs.sh: Doxygen failed (its warnings above)" >&2; exit 1; }
# The log stays beside the reference only when it says something.
if [ -s "$log" ]; then cat "$log" >&2; else rm -f "$log"; fi
[ -f "$out/html/index.html" ] && [ -f "$out/zucpuinfo.qch" ] \
    || { echo "make-docs.sh: Doxygen made no html/index.html or zucpuinfo.qch in $out" >&2; exit 1; }
echo "$out/html/index.html"
echo "$out/zucpuinfo.qch"
