# Cross-compiling for 32-bit Windows with the mingw-w64 i686 toolchain
# (see mingw-w64-common.cmake for the Qt and test parts).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZU_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Target triplet of the mingw-w64 tools")
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")
