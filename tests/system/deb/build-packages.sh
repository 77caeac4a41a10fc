#!/usr/bin/env bash
# tests/system/deb/build-packages.sh [JOBS]
# Builds the Debian packages with dpkg-buildpackage from a copy of the tree
# in build-deb/src (it writes beside the source folder), through the
# compiler cache, moves the .deb files into build-deb/ and checks them with
# lintian (no error, no warning). The log is build-deb/dpkg-buildpackage.log.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
JOBS=${1:-$(nproc 2>/dev/null || echo 2)}
fail() { echo "build-packages.sh: $*" >&2; exit 1; }
say() { printf '\n==> %s\n' "$*"; }

out="$ROOT/build-deb"
cross=()
if [ -n "${ZU_DEB_ARCH:-}" ] && [ "$ZU_DEB_ARCH" != "$(dpkg --print-architecture)" ]; then
    out="$ROOT/build-deb-$ZU_DEB_ARCH"
    cross=(-a"$ZU_DEB_ARCH" -Pcross,nocheck)
fi
version=$(dpkg-parsechangelog -l "$ROOT/debian/changelog" -S Version) \
    || fail "debian/changelog does not read (dpkg-parsechangelog)"
src="$out/src/zucpuinfo-$version"
say "Copying the tree into $src"
rm -rf "$out/src" && mkdir -p "$src" || fail "could not make $src"
if git -C "$ROOT" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$ROOT" && git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$src") \
        || fail "could not copy the tree into $src"
else
    (cd "$ROOT" && tar --exclude='./build*' -cf - .) | (cd "$src" && tar -xf -) \
        || fail "could not copy the tree into $src"
fi
# debhelper (compat 13) gives the build a HOME of its own inside the
# copy, where ccache would keep a fresh cache each time: the user's own
# cache is named for it.
ccache_dir=${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || true)}
say "Building the Debian packages (dpkg-buildpackage -b ${cross[*]})"
(cd "$src" && env ${ccache_dir:+"CCACHE_DIR=$ccache_dir"} CCACHE_BASEDIR="$out/src" \
    ZU_DEB_CMAKE_ARGS="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache" \
    DEB_BUILD_OPTIONS="parallel=$JOBS${cross:+ nocheck}" dpkg-buildpackage -b -us -uc "${cross[@]}") > "$out/dpkg-buildpackage.log" 2>&1 \
    || { tail -40 "$out/dpkg-buildpackage.log" >&2; fail "dpkg-buildpackage failed (the end of ${out#"$ROOT"/}/dpkg-buildpackage.log above)"; }
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
mv "$out"/src/*.deb "$out"/src/*.changes "$out"/src/*.buildinfo "$out/" \
    || fail "dpkg-buildpackage made no packages in $out/src"
say "Checking the packages with lintian (no error, no warning)"
lintian --fail-on error,warning "$out"/*.changes \
    || fail "lintian found errors or warnings in the packages (above)"
ls "$out"/*.deb
