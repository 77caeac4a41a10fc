#!/bin/sh
# Run inside the fresh Debian 12 system by chroot-test.sh, as root, with
# the packages in /zu/debs, the install test's host in /zu/host and the
# QML and Python hosts in /zu.
set -eu
case "${1:-}" in -h|--help) sed -n '2,4s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
[ -d /zu/debs ] || { echo "in-chroot.sh: no /zu/debs: run tests/system/deb/chroot-test.sh, which starts this inside the Debian 12 system" >&2; exit 1; }
say() { printf '\n--> %s\n' "$*"; }
die() { printf 'in-chroot.sh: %s\n' "$*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive QT_QPA_PLATFORM=offscreen
export TMPDIR=/zu/tmp XDG_CONFIG_HOME=/zu/config XDG_RUNTIME_DIR=/zu/runtime
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

for f in /usr/include/zucpuinfo-qt5 /usr/lib/*/cmake/ZuCpuInfoQt5 /usr/lib/*/qt6/qml/ZuCpuInfo \
         /usr/lib/python3/dist-packages/PyQt5/zucpuinfo* /usr/lib/python3/dist-packages/PyQt6/zucpuinfo*; do
    if [ -e "$f" ]; then die "the system already holds the project's files ($f)"; fi
done
say "apt-get install of the packages"
apt-get install -y -q /zu/debs/*.deb > /zu/apt-install.log 2>&1 \
    || { cat /zu/apt-install.log >&2; die "apt-get install ./*.deb failed"; }
pkgs=$(for d in /zu/debs/*.deb; do dpkg-deb -f "$d" Package; done)
# Every file (not folder) the packages put on the system.
for p in $pkgs; do dpkg -L "$p"; done | sort -u | while read -r f; do
    [ -d "$f" ] || echo "$f"
done > /zu/installed-files
[ -s /zu/installed-files ] || die "the packages installed no files"

for major in 5 6; do
    log=libzucpuinfo-qt$major.so.1.1.log
    say "A host found with find_package(ZuCpuInfoQt$major) against /usr"
    cmake -S /zu/host -B /zu/build-cmake-$major -DZU_EXPECT_QT_MAJOR=$major -DZU_EXPECT_LOG_NAME=$log \
        > /zu/cmake-$major.log 2>&1 && cmake --build /zu/build-cmake-$major -j 2 >> /zu/cmake-$major.log 2>&1 \
        || { cat /zu/cmake-$major.log >&2; die "the Qt $major host did not build with find_package"; }
    /zu/build-cmake-$major/zucpuinfo-host || die "the Qt $major host (find_package) failed"
    /zu/build-cmake-$major/zucpuinfo-frameworkhost || die "the Qt $major framework host failed"
    say "The host built from pkg-config zucpuinfo-qt$major"
    # Qt wants position-independent code, which pkg-config does not say.
    g++ -std=c++17 -fPIC -DZU_EXPECT_QT_MAJOR=$major "-DZU_EXPECT_LOG_NAME=\"$log\"" /zu/host/main.cpp \
        $(pkg-config --cflags --libs zucpuinfo-qt$major) -o /zu/host-pc-$major \
        || die "the Qt $major host did not build from pkg-config"
    /zu/host-pc-$major || die "the Qt $major host (pkg-config) failed"
done

say "The Designer plugins find every library they link"
for plugin in /usr/lib/*/qt5/plugins/designer/libzucpuinfodesigner.so /usr/lib/*/qt6/plugins/designer/libzucpuinfodesigner.so; do
    [ -f "$plugin" ] || die "no Designer plugin $plugin"
    missing=$(ldd "$plugin" | grep 'not found' || true)
    [ -z "$missing" ] || die "$plugin does not find: $missing"
done
[ -f /usr/share/doc/zucpuinfo-doc/zucpuinfo.qch ] && [ -f /usr/share/doc/zucpuinfo-doc/html/index.html ] \
    || die "zucpuinfo-doc holds no zucpuinfo.qch or html/index.html"

say "zucpuload"
out=$(zucpuload-qt6 --count 2 --interval-ms 50) || die "zucpuload-qt6 failed"
echo "$out"
echo "$out" | grep -q '^CPU:' || die "zucpuload-qt6 printed no CPU: line"
zucpuload-qt6 --help > /dev/null || die "zucpuload-qt6 --help failed"

say "The QML module: a CpuPanel in Qt 6's qml tool"
# The software renderer: the offscreen platform has no OpenGL to offer.
out=$(QT_QUICK_BACKEND=software timeout 60 /usr/lib/qt6/bin/qml /zu/quick-host.qml 2>&1) \
    || { echo "$out" >&2; die "the QML host failed"; }
echo "$out"
echo "$out" | grep -q 'quick-host: [1-9][0-9]* meters' || die "the QML host printed no line of meters"

for qt in PyQt5 PyQt6; do
    say "The Python module $qt.zucpuinfo"
    timeout 60 python3 /zu/python-host.py $qt || die "the $qt host failed"
done

say "apt-get purge of the packages"
# shellcheck disable=SC2086
apt-get purge -y -q $pkgs > /zu/apt-purge.log 2>&1 || { cat /zu/apt-purge.log >&2; die "apt-get purge failed"; }
left=$(while read -r f; do
    if [ -e "$f" ] || [ -L "$f" ]; then echo "$f"; fi
done < /zu/installed-files)
[ -z "$left" ] || die "apt-get purge left these files of the packages: $left"
for d in /usr/include/zucpuinfo-qt5 /usr/include/zucpuinfo-qt6 /usr/share/zucpuinfo-qt5 /usr/share/zucpuinfo-qt6 \
         /usr/share/doc/zucpuinfo-doc /usr/lib/*/qt6/qml/ZuCpuInfo; do
    [ -e "$d" ] && die "apt-get purge left $d"
done
echo "in-chroot.sh: $(wc -l < /zu/installed-files) files installed, none left after the purge"
