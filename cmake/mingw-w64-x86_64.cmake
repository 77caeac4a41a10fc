# Cross-compiling for 64-bit Windows with the mingw-w64 x86_64 toolchain
# (see mingw-w64-common.cmake for the Qt and test parts).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZU_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triplet of the mingw-w64 tools")
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")
