#!/usr/bin/env bash
# scripts/windows/build-qtbase.sh [--status] [--qt 5|6] <i686|x86_64>
#
# Cross-builds Qt's qtbase for Windows with Debian's mingw-w64 (posix
# thread model) from Debian's own source package of the Qt this machine
# ships, once, into a cache outside the checkout, and reuses it afterwards.
# Prints one line per step on stderr and, on success, the Qt prefix (the
# folder to give CMake as ZU_QT_WINDOWS_PREFIX) as the only line on stdout.
#
#   --status   print the prefix and exit 0 if it is already built, exit 1
#              (printing nothing) if not; never builds or downloads.
#   --qt 5|6   the Qt major version (default 5): Qt 5.15 from
#              qtbase-opensource-src (configure and make, i686 or x86_64),
#              or Qt 6 from qt6-base (CMake and Ninja, with this machine's
#              Qt 6 as the host Qt for moc, rcc and uic; x86_64 only, the
#              one Windows architecture Qt 6 builds for with MinGW).
#
# Environment:
#   ZU_QT_WINDOWS_CACHE    cache folder
#                          (default ${XDG_CACHE_HOME:-$HOME/.cache}/zucpuinfo/qt-windows)
#   ZU_QT_WINDOWS_VERSION  Debian version of the source package (default:
#                          that of the installed qtbase5-dev or qt6-base-dev)
#   ZU_QT_WINDOWS_JOBS     parallel build jobs (default: the processors this
#                          process may use)
#   ZU_QT_WINDOWS_SOURCES  a deb822 .sources file with the deb-src entries to
#                          download from (default: made from this machine's
#                          Debian entries)
#
# The cache holds, per Qt version, architecture and build recipe, a folder
# <version>-<arch>-<hash> with:
#   cross/      the tool names Qt's win32-g++ mkspec asks for, as symlinks to
#               the posix-thread compilers and the binutils; Qt records this
#               absolute path (Qt 5: mkspecs/qdevice.pri; Qt 6: the toolchain
#               file cross/toolchain.cmake), so it stays where it is
#   prefix/     the installed Qt, with the mingw runtime DLLs in prefix/bin
#   build-info  what was built from what: version, options, patches applied
#               and skipped, time taken
#   complete    written last, only after a successful build and check; a
#               folder without it is an unfinished build and is started over
# The package lists that apt downloads for this go into a private temporary
# folder: the machine's package sources and lists stay as they were.
set -euo pipefail

# The whole script is one block, read before it runs: a checkout that
# changes this file during a build does not change what the build does.
{

# Bump when the recipe below changes in a way that changes the result.
# 2: fewer features, -O1, no direct2d or image format plugins (see below).
RECIPE_REVISION=2

# What the Windows builds use of Qt: QtCore, QtGui, QtWidgets and QtTest
# (the component, zucpuload, the demo, the tests, the smoke test), the
# windows, offscreen and minimal platform plugins, the windows, fusion and
# windowsvista styles, accessibility (the panel's accessible interfaces),
# PNG (built into QtGui), FreeType (the offscreen plugin's fonts on
# Windows) and HarfBuzz (the text layout the pixel tests saw). Everything
# else is left out, so that building it costs no processor time:
# - the modules network, sql, xml, dbus, concurrent, printsupport and
#   opengl (nothing here uses them);
# - the image format plugins (gif, ico, jpeg) and with them the bundled
#   libjpeg: nothing loads an image file, and PNG stays in QtGui;
# - Qt 5's direct2d platform plugin, a second copy of the windows plugin
#   with its own paint engine that nothing selects;
# - widgets and text classes that nothing here uses: graphics view (and
#   QGraphicsEffect with it), MDI, the calendar and date-time editors, the
#   file, colour, font and wizard dialogs, undo, the column view, the
#   syntax highlighter, QTextBrowser, the ODF writer, Markdown, the session
#   manager, the state machine and the built-in MIME database.
# The Debian tarball lacks the wintab and SQLite sources, hence
# -no-feature-tabletevent and -no-sql-sqlite. Release, no debug info.
QT_LEFT_OUT_FEATURES=(
    tabletevent network sql xml printer concurrent
    graphicsview mdiarea calendarwidget datetimeedit filedialog colordialog fontdialog wizard
    undocommand undostack undoview undogroup columnview syntaxhighlighter textbrowser
    textodfwriter textmarkdownreader textmarkdownwriter sessionmanager statemachine mimetype-database
)
CONFIGURE_OPTIONS=(
    -xplatform win32-g++
    -opensource -confirm-license
    -release -shared
    -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-openssl -no-direct2d
    -qt-zlib -qt-libpng -qt-pcre -qt-freetype -qt-harfbuzz
    -no-libjpeg -no-gif -no-ico
    -no-fontconfig -no-sql-sqlite
    # Qt 5 keeps the Markdown reader on for -no-feature-textmarkdownreader
    # while its md4c library is on.
    -no-libmd4c
)
for feature in "${QT_LEFT_OUT_FEATURES[@]}"; do CONFIGURE_OPTIONS+=("-no-feature-$feature"); done

# Qt 6: CMake options, besides the machine-specific ones (prefix,
# toolchain file, host Qt); the same modules and features as Qt 5. With
# OpenGL off, dynamicgl (on by default for Windows) must go too, or the
# windows platform plugin does not compile. direct2d stays on: 6.4's
# windows platform plugin compiles its DirectWrite font database only with
# it, and fails to link without. The Debian tarball lacks the wintab,
# SQLite and IAccessible2 sources, hence no tablet events and no sql.
CMAKE_OPTIONS_QT6=(
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_dbus=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_fontconfig=OFF
    -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_jpeg=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_doubleconversion=OFF
)
# Qt 6 has its printer feature in printsupport (off) and its state machine
# outside qtbase: CMake would warn that nothing reads those two.
for feature in "${QT_LEFT_OUT_FEATURES[@]}"; do
    case "$feature" in printer|statemachine) continue ;; esac
    CMAKE_OPTIONS_QT6+=("-DFEATURE_${feature//-/_}=OFF")
done

# Qt optimises with -O2, and QtCore with -O3. -O1 compiles about a third
# faster and is enough for what runs on this Qt: tests under wine, whose
# time goes to wine and timers, not to Qt's code. The mkspec (Qt 5) and
# the CMake file (Qt 6) that name those levels are changed in the unpacked
# source before configure (see optimize_less below).
OPTIMIZE=-O1

usage() { echo "usage: $0 [--status] [--qt 5|6] <i686|x86_64>" >&2; exit 2; }

STATUS_ONLY=0 QT_MAJOR=5
while [ $# -gt 0 ]; do
    case "$1" in
        --status) STATUS_ONLY=1; shift ;;
        --qt) QT_MAJOR=${2:-}; shift 2 || usage ;;
        -h|--help)
            sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
            exit 0 ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -eq 1 ] || usage
ARCH=$1
case "$ARCH" in
    i686)   TRIPLET=i686-w64-mingw32;   MINGW_PKG=g++-mingw-w64-i686;   LIBGCC_DLL=libgcc_s_dw2-1.dll ;;
    x86_64) TRIPLET=x86_64-w64-mingw32; MINGW_PKG=g++-mingw-w64-x86-64; LIBGCC_DLL=libgcc_s_seh-1.dll ;;
    *) usage ;;
esac
case "$QT_MAJOR" in
    5)  SOURCE_PACKAGE=qtbase-opensource-src; VERSION_FROM=qtbase5-dev
        # Used when neither ZU_QT_WINDOWS_VERSION is set nor qtbase5-dev installed.
        FALLBACK_VERSION=5.15.8+dfsg-11+deb12u3
        TAG="[qt-windows $ARCH]" ;;
    6)  [ "$ARCH" = x86_64 ] || { echo "$0: Qt 6 for Windows is built for x86_64 only (MinGW has no 32-bit Qt 6)" >&2; exit 2; }
        SOURCE_PACKAGE=qt6-base; VERSION_FROM=qt6-base-dev
        FALLBACK_VERSION=6.4.2+dfsg-10
        TAG="[qt6-windows $ARCH]" ;;
    *) usage ;;
esac

step() { printf '%s %s\n' "$TAG" "$*" >&2; }
fail() { printf '%s error: %s\n' "$TAG" "$*" >&2; exit 1; }

# --- What to build, and where -------------------------------------------

CXX_POSIX=$(command -v "$TRIPLET-g++-posix" || true)
[ -n "$CXX_POSIX" ] || fail "$TRIPLET-g++-posix is missing; install $MINGW_PKG (apt-get install $MINGW_PKG) and run again"

# installed_field <format> <package>: dpkg-query's field of the package of
# this machine's own architecture (or of the architecture-independent one),
# empty if neither is installed. A bare name would match every installed
# architecture: with qtbase5-dev:arm64 beside qtbase5-dev:amd64 its
# ${source:Version} is both versions run together.
NATIVE_ARCH=$(dpkg --print-architecture 2>/dev/null || true)
installed_field() {
    [ -n "$NATIVE_ARCH" ] || return 0
    dpkg-query -W -f="$1" "$2:$NATIVE_ARCH" 2>/dev/null || dpkg-query -W -f="$1" "$2:all" 2>/dev/null || true
}

if [ -n "${ZU_QT_WINDOWS_VERSION:-}" ]; then
    VERSION=$ZU_QT_WINDOWS_VERSION
else
    VERSION=$(installed_field '${source:Version}' "$VERSION_FROM")
    [ -n "$VERSION" ] || VERSION=$FALLBACK_VERSION
fi
case "$VERSION" in
    *[!A-Za-z0-9.+~:-]*|"") fail "ZU_QT_WINDOWS_VERSION='$VERSION' is not a Debian version" ;;
esac

# The key covers everything that changes the result: the options, the
# patch policy (every patch of debian/patches/series that applies, in
# order), the recipe and the compiler that builds (and whose runtime DLLs
# are shipped with) the result.
COMPILER_ID="$("$CXX_POSIX" --version | head -n 1) $(installed_field '${Version}' "$MINGW_PKG-posix")"
KEY_INPUT=$(printf '%s\n' "recipe $RECIPE_REVISION" "arch $ARCH" "compiler $COMPILER_ID" \
    "patches: series order, each that applies" "options ${CONFIGURE_OPTIONS[*]}" "optimize $OPTIMIZE")
if [ "$QT_MAJOR" -eq 6 ]; then
    # The host Qt makes moc, rcc and uic of the result: its version is part of it.
    HOST_QT_VERSION=$(installed_field '${Version}' qt6-base-dev-tools)
    KEY_INPUT=$(printf '%s\n' "recipe $RECIPE_REVISION" "qt 6" "arch $ARCH" "compiler $COMPILER_ID" \
        "patches: series order, each that applies" "options ${CMAKE_OPTIONS_QT6[*]}" "optimize $OPTIMIZE" "host qt $HOST_QT_VERSION")
fi
HASH=$(printf '%s' "$KEY_INPUT" | sha256sum | cut -c1-12)

CACHE_ROOT=${ZU_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/zucpuinfo/qt-windows}
KEY=${VERSION//[:~]/_}-$ARCH-$HASH
DEST=$CACHE_ROOT/$KEY
PREFIX=$DEST/prefix
CROSS=$DEST/cross
STAMP=$DEST/complete

# A finished build: the stamp, and a qmake that answers for this prefix.
is_complete() {
    [ -f "$STAMP" ] && [ "$("$PREFIX/bin/qmake" -query QT_INSTALL_PREFIX 2>/dev/null)" = "$PREFIX" ]
}

if [ "$STATUS_ONLY" -eq 1 ]; then
    is_complete || exit 1
    printf '%s\n' "$PREFIX"
    exit 0
fi

if is_complete; then
    step "Qt $VERSION for Windows $ARCH is ready (cached in $DEST)"
    printf '%s\n' "$PREFIX"
    exit 0
fi

# --- Checks before any work ---------------------------------------------

missing=()
for tool in apt-get tar xz gzip make g++ perl flock setsid sha256sum; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] || fail "missing tools: ${missing[*]}; install them (apt-get install apt tar xz-utils gzip make g++ perl util-linux coreutils) and run again"
if [ "$QT_MAJOR" -eq 6 ]; then
    for tool in cmake ninja; do
        command -v "$tool" >/dev/null || fail "$tool is missing; install it (apt-get install cmake ninja-build) and run again"
    done
    # The host Qt: its moc, rcc and uic, and the CMake files that name them,
    # from this machine's own multiarch folder: qt6-base-dev of another
    # architecture (arm64, for a cross build) puts its own beside them, and
    # /usr/lib/aarch64-linux-gnu sorts before /usr/lib/x86_64-linux-gnu.
    MULTIARCH=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch 2>/dev/null || true)
    HOST_QT_CMAKE_DIR=""
    for f in ${MULTIARCH:+/usr/lib/$MULTIARCH/cmake/Qt6CoreTools/Qt6CoreToolsConfig.cmake} /usr/lib/cmake/Qt6CoreTools/Qt6CoreToolsConfig.cmake; do
        [ -f "$f" ] && { HOST_QT_CMAKE_DIR=$(dirname "$(dirname "$f")"); break; }
    done
    [ -n "$HOST_QT_CMAKE_DIR" ] && [ -x /usr/lib/qt6/libexec/moc ] && [ -x /usr/lib/qt6/libexec/uic ] \
        || fail "the host Qt 6 is missing; install qt6-base-dev and qt6-base-dev-tools (apt-get install qt6-base-dev qt6-base-dev-tools) and run again"
fi

mkdir -p "$CACHE_ROOT" 2>/dev/null && [ -w "$CACHE_ROOT" ] \
    || fail "cannot write to the cache folder $CACHE_ROOT; set ZU_QT_WINDOWS_CACHE to a writable folder"

# --- One build per key at a time ----------------------------------------

# A second run for the same key waits here, then finds the first one's
# result; a run for another key does not wait.
LOCK_TIMEOUT=${ZU_QT_WINDOWS_LOCK_TIMEOUT:-7200}
exec 9>"$CACHE_ROOT/$KEY.lock"
if ! flock -n 9; then
    step "Another run is building this Qt; waiting for it (up to ${LOCK_TIMEOUT}s, lock $CACHE_ROOT/$KEY.lock)"
    flock -w "$LOCK_TIMEOUT" 9 || fail "the other build did not finish within ${LOCK_TIMEOUT}s (its logs are in $DEST/logs); run again once it has"
fi
if is_complete; then
    step "Qt $VERSION for Windows $ARCH is ready (built by the other run, in $DEST)"
    printf '%s\n' "$PREFIX"
    exit 0
fi

# Whatever is here now is a build that stopped before its end.
if [ -e "$DEST" ]; then
    step "Removing an unfinished earlier build in $DEST"
    rm -rf "$DEST"
fi
mkdir -p "$DEST"
WORK=$DEST/work
LOGS=$DEST/logs
mkdir -p "$WORK" "$LOGS"

TMP=""
CHILD=""
cleanup() {
    local status=$?
    # A step still running (stopped by a signal) goes with its children.
    [ -z "$CHILD" ] || kill -TERM -- "-$CHILD" 2>/dev/null || true
    [ -z "$TMP" ] || rm -rf "$TMP"
    case $status in 130|143) printf '%s stopped by a signal\n' "$TAG" >&2 ;; esac
    if [ "$status" -ne 0 ] && [ -d "$DEST" ] && [ ! -f "$STAMP" ]; then
        printf '%s the unfinished build stays in %s (logs in %s) until the next run starts it over\n' "$TAG" "$DEST" "$LOGS" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# run_logged <log name> <folder> <command...>: runs the command in the
# folder with its output in the log; on failure shows the end of the log.
# The command runs in a process group of its own that the script waits
# for, so that a signal to the script stops it at once, children and all.
# Its session is a new scheduling group where the kernel groups by session;
# the group gets this script's nice value, so that a build started niced
# (./run test's background job) stays niced.
run_logged() {
    local log=$LOGS/$1.log dir=$2 status=0
    shift 2
    (cd "$dir" && exec setsid bash -c 'echo "$0" >/proc/self/autogroup 2>/dev/null; exec "$@"' "$(nice)" "$@") \
        >"$log" 2>&1 </dev/null &
    CHILD=$!
    wait "$CHILD" || status=$?
    CHILD=""
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$log" >&2
        return 1
    fi
}

# --- Download with private package lists ---------------------------------

# deb-src entries for this machine's Debian suites, same URIs, components
# and keys as its deb entries.
make_deb_src() {
    local codename
    codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || return 1
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v cn="$codename" 'BEGIN { RS = ""; ORS = "\n\n" }
            /(^|\n)Types:[^\n]*deb([ \t\n]|$)/ {
                if (!match($0, /(^|\n)Suites:[^\n]*/)) next
                if (substr($0, RSTART, RLENGTH) !~ ("[ \t]" cn "(-[a-z]+)?([ \t]|$)")) next
                if ($0 ~ /(^|\n)Enabled:[ \t]*no/) next
                sub(/Types:[^\n]*/, "Types: deb-src"); print
            }' "$f"
    done
    # One-line entries (sources.list and *.list) in deb822 form.
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v cn="$codename" '$1 == "deb" {
                opts = ""; i = 2
                if ($2 ~ /^\[/) { while (i < NF && $i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
                uri = $i; suite = $(i + 1)
                if (suite !~ ("^" cn "(-[a-z]+)?$")) next
                comps = ""; for (j = i + 2; j <= NF; j++) comps = comps " " $j
                printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:%s\n", uri, suite, comps
                if (match(opts, /signed-by=[^] ]+/)) printf "Signed-By: %s\n", substr(opts, RSTART + 10, RLENGTH - 10)
                printf "\n"
            }' "$f"
    done
}

TMP=$(mktemp -d "${TMPDIR:-/tmp}/zu-qt-windows.XXXXXX") || fail "cannot make a temporary folder"
mkdir -p "$TMP/sources.list.d" "$TMP/lists/partial" "$TMP/cache/archives/partial" "$TMP/download"
if [ -n "${ZU_QT_WINDOWS_SOURCES:-}" ]; then
    cp "$ZU_QT_WINDOWS_SOURCES" "$TMP/sources.list.d/qt-source.sources" \
        || fail "cannot read ZU_QT_WINDOWS_SOURCES=$ZU_QT_WINDOWS_SOURCES"
else
    make_deb_src >"$TMP/sources.list.d/qt-source.sources" || true
    grep -q '^Types: deb-src' "$TMP/sources.list.d/qt-source.sources" \
        || fail "found no Debian entries in /etc/apt to download $SOURCE_PACKAGE from; write a deb822 file with a deb-src entry and set ZU_QT_WINDOWS_SOURCES to it"
fi
# As root, apt downloads as the user _apt: give it the folders it writes.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chmod 755 "$TMP"
    chown _apt "$TMP/lists/partial" "$TMP/cache/archives/partial" "$TMP/download"
fi
APT_PRIVATE=(
    -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$TMP/sources.list.d"
    -o Dir::State::Lists="$TMP/lists"
    -o Dir::Cache="$TMP/cache"
)

step "Fetching the source package lists (private copy in $TMP)"
run_logged apt-update "$TMP" apt-get "${APT_PRIVATE[@]}" update \
    || fail "apt-get update of the deb-src entries failed (log above, entries in $TMP/sources.list.d); check the network and the package sources and run again"
if grep -q '^[WE]:' "$LOGS/apt-update.log"; then
    grep '^[WE]:' "$LOGS/apt-update.log" >&2
    fail "apt-get update of the deb-src entries reported problems (above); fix the package sources or set ZU_QT_WINDOWS_SOURCES and run again"
fi

step "Downloading $SOURCE_PACKAGE $VERSION"
if ! run_logged apt-source "$TMP/download" apt-get "${APT_PRIVATE[@]}" source --download-only "$SOURCE_PACKAGE=$VERSION"; then
    offered=$(apt-cache "${APT_PRIVATE[@]}" showsrc "$SOURCE_PACKAGE" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | tr '\n' ' ' | sed 's/ $//')
    fail "could not download $SOURCE_PACKAGE $VERSION (the archive offers: ${offered:-nothing}); update $VERSION_FROM to a version the archive has, or set ZU_QT_WINDOWS_VERSION to one of those, and run again"
fi

# --- Source and Debian's patches ----------------------------------------

UPSTREAM=${VERSION#*:}; UPSTREAM=${UPSTREAM%-*}
ORIG=$(ls "$TMP/download/${SOURCE_PACKAGE}_${UPSTREAM}.orig.tar."* 2>/dev/null | head -n 1)
DEBIAN_TAR=$(ls "$TMP/download/${SOURCE_PACKAGE}_${VERSION#*:}.debian.tar."* 2>/dev/null | head -n 1)
[ -f "$ORIG" ] && [ -f "$DEBIAN_TAR" ] \
    || fail "the download in $TMP/download lacks the .orig or .debian tarball of $SOURCE_PACKAGE $VERSION (not a 3.0 (quilt) source?)"

step "Unpacking $(basename "$ORIG")"
SRC=$WORK/src
mkdir -p "$SRC"
tar -xf "$ORIG" -C "$SRC" --strip-components=1 || fail "cannot unpack $ORIG (disk full?)"
tar -xf "$DEBIAN_TAR" -C "$SRC" || fail "cannot unpack $DEBIAN_TAR"
rm -rf "$TMP"; TMP=""

# Every patch of the series, in its order; one that does not apply on top
# of the ones before it is left out and recorded.
step "Applying Debian's patches (debian/patches/series)"
APPLIED=() SKIPPED=()
if [ -f "$SRC/debian/patches/series" ]; then
    while read -r patch _; do
        case "$patch" in ''|'#'*) continue ;; esac
        if [ ! -f "$SRC/debian/patches/$patch" ]; then
            SKIPPED+=("$patch (listed in the series but missing)")
        elif (cd "$SRC" && patch -p1 -f -s --dry-run <"debian/patches/$patch" >/dev/null 2>&1); then
            (cd "$SRC" && patch -p1 -f -s <"debian/patches/$patch" >>"$LOGS/patches.log" 2>&1) \
                || fail "patch $patch passed a dry run but then failed (see $LOGS/patches.log)"
            APPLIED+=("$patch")
        else
            SKIPPED+=("$patch (does not apply on top of the earlier ones)")
        fi
    done <"$SRC/debian/patches/series"
fi
step "Applied ${#APPLIED[@]} patches, skipped ${#SKIPPED[@]}${SKIPPED:+: ${SKIPPED[*]}}"

# optimize_less <file> <sed script> <check>: sets Qt's optimisation levels
# to $OPTIMIZE in that file of the source, and fails unless the file then
# holds the line <check> (grep -x): a Qt that names them elsewhere.
optimize_less() {
    local file=$SRC/$1
    [ -f "$file" ] || fail "$file is missing: this Qt names its optimisation levels elsewhere; update optimize_less"
    sed -i "$2" "$file"
    grep -qx -- "$3" "$file" || fail "found no optimisation levels to change in $file; update optimize_less"
}
step "Optimising with $OPTIMIZE in place of -O2 and -O3"
if [ "$QT_MAJOR" -eq 5 ]; then
    optimize_less mkspecs/common/gcc-base.conf \
        "s/^\(QMAKE_CFLAGS_OPTIMIZE\(_FULL\)\{0,1\} *= *\)-O[23]\$/\1$OPTIMIZE/" \
        "QMAKE_CFLAGS_OPTIMIZE_FULL *= *$OPTIMIZE"
else
    optimize_less cmake/QtCompilerOptimization.cmake \
        "s/set(\(QT_CFLAGS_OPTIMIZE\(_FULL\)\{0,1\}\) \"-O[23]\")/set(\1 \"$OPTIMIZE\")/" \
        " *set(QT_CFLAGS_OPTIMIZE_FULL \"$OPTIMIZE\")"
fi

# --- Cross tools folder ---------------------------------------------------

# Qt's mkspec calls $CROSS_COMPILE{gcc,g++,ar,windres,...}; Debian's plain
# names may select the win32 thread model, so name the posix ones here.
step "Linking the $TRIPLET tools (posix threads) into $CROSS"
mkdir -p "$CROSS"
for tool in /usr/bin/"$TRIPLET"-*; do
    name=${tool##*/}
    case "$name" in
        *-win32) continue ;;
        *-posix) ln -sf "$tool" "$CROSS/${name%-posix}" ;;
        *) [ -e "$tool-posix" ] || [ -e "$CROSS/$name" ] || ln -s "$tool" "$CROSS/$name" ;;
    esac
done
for tool in gcc g++ ar windres strip objcopy nm ranlib; do
    [ -x "$CROSS/$TRIPLET-$tool" ] || fail "$TRIPLET-$tool is missing; install $MINGW_PKG and run again"
done

# --- Configure, build, install -----------------------------------------

JOBS=${ZU_QT_WINDOWS_JOBS:-$(nproc 2>/dev/null || echo 2)}
BUILD=$WORK/build
mkdir -p "$BUILD"
started=$SECONDS
if [ "$QT_MAJOR" -eq 5 ]; then
    step "Configuring qtbase (log: $LOGS/configure.log)"
    run_logged configure "$BUILD" "$SRC/configure" "${CONFIGURE_OPTIONS[@]}" \
        -device-option CROSS_COMPILE="$CROSS/$TRIPLET-" -prefix "$PREFIX" \
        || fail "qtbase's configure failed (end of the log above, all of it in $LOGS/configure.log); fix the cause and run again"
    step "Building qtbase with $JOBS jobs (log: $LOGS/make.log; about 30 minutes of processor time, some 15 minutes on 2 processors)"
    run_logged make "$BUILD" make -j"$JOBS" \
        || fail "the qtbase build failed (end of the log above, all of it in $LOGS/make.log); fix the cause and run again"
    build_seconds=$((SECONDS - started))
    step "Installing into $PREFIX"
    run_logged install "$BUILD" make install \
        || fail "make install failed (see $LOGS/install.log); check the free space in $CACHE_ROOT and run again"
    DEVICE_OPTIONS="${CONFIGURE_OPTIONS[*]} -device-option CROSS_COMPILE=$CROSS/$TRIPLET- -prefix $PREFIX"
else
    # The compilers by full path (the posix ones, through cross/), Windows
    # libraries and headers from the mingw folder only.
    TOOLCHAIN=$CROSS/toolchain.cmake
    cat >"$TOOLCHAIN" <<TOOLCHAIN_END
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $ARCH)
set(CMAKE_C_COMPILER "$CROSS/$TRIPLET-gcc")
set(CMAKE_CXX_COMPILER "$CROSS/$TRIPLET-g++")
set(CMAKE_RC_COMPILER "$CROSS/$TRIPLET-windres")
set(CMAKE_FIND_ROOT_PATH /usr/$TRIPLET)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN_END
    HOST_OPTIONS=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_QT_CMAKE_DIR")
    step "Configuring qtbase (log: $LOGS/configure.log)"
    run_logged configure "$BUILD" cmake -S "$SRC" -B "$BUILD" "${CMAKE_OPTIONS_QT6[@]}" "${HOST_OPTIONS[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        || fail "qtbase's configure failed (end of the log above, all of it in $LOGS/configure.log); fix the cause and run again"
    step "Building qtbase with $JOBS jobs (log: $LOGS/make.log; about 33 minutes of processor time, some 17 minutes on 2 processors)"
    run_logged make "$BUILD" cmake --build "$BUILD" -j "$JOBS" \
        || fail "the qtbase build failed (end of the log above, all of it in $LOGS/make.log); fix the cause and run again"
    build_seconds=$((SECONDS - started))
    step "Installing into $PREFIX"
    run_logged install "$BUILD" cmake --install "$BUILD" \
        || fail "the install failed (see $LOGS/install.log); check the free space in $CACHE_ROOT and run again"
    DEVICE_OPTIONS="${CMAKE_OPTIONS_QT6[*]} ${HOST_OPTIONS[*]} -DCMAKE_TOOLCHAIN_FILE=$TOOLCHAIN -DCMAKE_INSTALL_PREFIX=$PREFIX"
fi

# The programs built against this Qt need the compiler's runtime DLLs; keep
# them with Qt's own so that one folder serves the loader.
for dll in libstdc++-6.dll "$LIBGCC_DLL" libwinpthread-1.dll; do
    path=$("$CROSS/$TRIPLET-g++" -print-file-name="$dll")
    [ -f "$path" ] || fail "the runtime DLL $dll of $TRIPLET-g++ is missing; reinstall $MINGW_PKG and run again"
    cp -L "$path" "$PREFIX/bin/"
done

# --- Check, record, finish ---------------------------------------------

step "Checking the result"
Q=Qt$QT_MAJOR
for f in bin/qmake bin/${Q}{Core,Gui,Widgets,Test}.dll lib/lib${Q}Core.a lib/cmake/$Q/${Q}Config.cmake \
         plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll plugins/platforms/qminimal.dll; do
    [ -e "$PREFIX/$f" ] || fail "the install lacks $f (see $LOGS/make.log); run again after fixing the cause"
done
# Qt 5 builds its own moc, rcc and uic for this machine; Qt 6 uses the host Qt's.
if [ "$QT_MAJOR" -eq 5 ]; then
    for f in bin/moc bin/rcc bin/uic; do
        [ -e "$PREFIX/$f" ] || fail "the install lacks $f (see $LOGS/make.log); run again after fixing the cause"
    done
    "$PREFIX/bin/moc" -v >/dev/null 2>&1 || fail "$PREFIX/bin/moc does not run on this machine"
fi
[ "$("$PREFIX/bin/qmake" -query QT_INSTALL_PREFIX)" = "$PREFIX" ] || fail "qmake in $PREFIX reports another prefix"

rm -rf "$WORK"
gzip -9 "$LOGS"/*.log
{
    echo "source: $SOURCE_PACKAGE $VERSION"
    echo "arch: $ARCH ($TRIPLET)"
    echo "compiler: $COMPILER_ID"
    echo "configure: $DEVICE_OPTIONS"
    echo "recipe: $RECIPE_REVISION"
    echo "optimize: $OPTIMIZE"
    echo "patches applied: ${APPLIED[*]:-none}"
    echo "patches skipped: ${SKIPPED[*]:-none}"
    echo "build: ${build_seconds}s of configure and make with $JOBS jobs on $(nproc) processors"
    echo "built: $(date -u +%Y-%m-%dT%H:%M:%SZ)"
} >"$DEST/build-info"
printf '%s\n' "$KEY_INPUT" >"$STAMP.tmp"
mv "$STAMP.tmp" "$STAMP"
step "Qt $VERSION for Windows $ARCH is ready in $PREFIX ($((SECONDS - started))s, $(du -sh "$PREFIX" | cut -f1))"
printf '%s\n' "$PREFIX"
exit 0
}
