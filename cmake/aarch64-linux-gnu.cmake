# Cross-compiling for Linux on 64-bit ARM (aarch64) with Debian's cross
# compiler (g++-aarch64-linux-gnu) against the multiarch arm64 Qt
# (qtbase5-dev:arm64, qt6-base-dev:arm64 and the tools packages, beside
# the machine's own Qt). Debian's arm64 Qt 5 CMake files name the moc,
# rcc and uic of the build machine (/usr/lib/qt5/bin); Qt 6 takes them
# from the host Qt below QT_HOST_PATH.
#
# Tests: add_test() programs run through scripts/arm64/qemu-run.sh
# (qemu-user), which runs them only inside the PID namespace of
# scripts/arm64/in-namespace.sh: `scripts/arm64/in-namespace.sh ctest ...`.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

find_program(CMAKE_C_COMPILER NAMES aarch64-linux-gnu-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES aarch64-linux-gnu-g++ REQUIRED)

# The cross compiler's own folder and the multiarch system (whose
# /usr/lib/aarch64-linux-gnu holds the arm64 Qt and its CMake files).
set(CMAKE_FIND_ROOT_PATH "/usr/aarch64-linux-gnu;/")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the arm64 .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

set(QT_HOST_PATH "/usr" CACHE PATH "The build machine's Qt 6, whose moc, rcc and uic the build runs")

get_filename_component(zu_qemu_run "${CMAKE_CURRENT_LIST_DIR}/../scripts/arm64/qemu-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${zu_qemu_run}")
