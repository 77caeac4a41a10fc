# Cross-compiling for 32-bit Windows with the mingw-w64 i686 toolchain
# (see mingw-w64-common.cmake for the Qt and test parts).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZU_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Target triplet of the mingw-w64 tools")

# Floating point in SSE2 registers, as Qt for Windows i686 is built (its
# DLLs need SSE2 anyway): the x87 default keeps excess precision, so sums
# and roundings would differ from the x86_64 and Linux builds, and with
# them drawn pixels. Windows keeps the stack only 4-byte aligned, which
# SSE spills need realigned on entry.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")

include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")
