# Shared part of the mingw-w64 toolchain files (mingw-w64-i686.cmake,
# mingw-w64-x86_64.cmake), which set CMAKE_SYSTEM_PROCESSOR and
# ZU_MINGW_PREFIX and include this file.
#
# Compilers: the posix thread model (std::thread, std::mutex), the one the
# Qt for Windows of scripts/windows/build-qtbase.sh is built with.
#
# Qt: with -DZU_QT_WINDOWS_PREFIX=<prefix> (the line that script prints) or
# that variable in the environment, find_package(Qt5) or find_package(Qt6)
# finds that Qt; ZU_QT_WINDOWS_MAJOR says which major the prefix holds, and
# ZUCPUINFO_QT_MAJOR defaults to it (given as another, the configuration
# stops here). Qt 5's
# CMake files name the moc, rcc and uic in <prefix>/bin, which the cross
# build made for this (the build) machine; Qt 6's name those of the host
# Qt 6 (QT_HOST_PATH, default /usr). Either way AUTOMOC, AUTORCC and
# AUTOUIC work as in a native build.
#
# Tests: add_test() programs run through scripts/windows/wine-run.sh, which
# runs them under wine in a wine prefix of the build tree, finds the Qt DLLs
# and passes QT_* variables (such as QT_QPA_PLATFORM=offscreen) on to them.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES ${ZU_MINGW_PREFIX}-gcc-posix ${ZU_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZU_MINGW_PREFIX}-g++-posix ${ZU_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZU_MINGW_PREFIX}-windres windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZU_MINGW_PREFIX})

set(ZU_QT_WINDOWS_PREFIX "$ENV{ZU_QT_WINDOWS_PREFIX}" CACHE PATH
    "Prefix of a Qt cross-built for this architecture by scripts/windows/build-qtbase.sh")
if(ZU_QT_WINDOWS_PREFIX)
    if(EXISTS "${ZU_QT_WINDOWS_PREFIX}/lib/cmake/Qt6/Qt6Config.cmake")
        set(ZU_QT_WINDOWS_MAJOR 6)
    elseif(EXISTS "${ZU_QT_WINDOWS_PREFIX}/lib/cmake/Qt5/Qt5Config.cmake")
        set(ZU_QT_WINDOWS_MAJOR 5)
    else()
        message(FATAL_ERROR "ZU_QT_WINDOWS_PREFIX=${ZU_QT_WINDOWS_PREFIX} holds no Qt "
                            "(neither lib/cmake/Qt5 nor lib/cmake/Qt6); make one with "
                            "scripts/windows/build-qtbase.sh [--qt 6] ${CMAKE_SYSTEM_PROCESSOR}")
    endif()
    # The project builds against the Qt of the prefix unless told otherwise.
    if(NOT DEFINED ZUCPUINFO_QT_MAJOR)
        set(ZUCPUINFO_QT_MAJOR "${ZU_QT_WINDOWS_MAJOR}" CACHE STRING "Qt major version to build against (5 or 6)")
    elseif(NOT ZUCPUINFO_QT_MAJOR STREQUAL ZU_QT_WINDOWS_MAJOR)
        message(FATAL_ERROR "ZU_QT_WINDOWS_PREFIX=${ZU_QT_WINDOWS_PREFIX} holds Qt ${ZU_QT_WINDOWS_MAJOR}, "
                            "but ZUCPUINFO_QT_MAJOR is ${ZUCPUINFO_QT_MAJOR}: configure with "
                            "-DZUCPUINFO_QT_MAJOR=${ZU_QT_WINDOWS_MAJOR} or give a Qt ${ZUCPUINFO_QT_MAJOR} prefix")
    endif()
    # Searched as a root, like the mingw folder: the Qt libraries are
    # Windows libraries.
    list(APPEND CMAKE_FIND_ROOT_PATH "${ZU_QT_WINDOWS_PREFIX}")
    # qtbase has no lrelease or lupdate (they are in qttools); the build
    # machine's ones write the same .qm files for any system. Qt 6 finds
    # its host tools' packages below QT_HOST_PATH itself.
    if(ZU_QT_WINDOWS_MAJOR EQUAL 5 AND NOT EXISTS "${ZU_QT_WINDOWS_PREFIX}/lib/cmake/Qt5LinguistTools"
       AND NOT Qt5LinguistTools_DIR)
        file(GLOB zu_host_linguist_config
             /usr/lib/*/cmake/Qt5LinguistTools/Qt5LinguistToolsConfig.cmake
             /usr/lib/cmake/Qt5LinguistTools/Qt5LinguistToolsConfig.cmake)
        if(zu_host_linguist_config)
            list(GET zu_host_linguist_config 0 zu_host_linguist_config)
            get_filename_component(zu_host_linguist_dir "${zu_host_linguist_config}" DIRECTORY)
            set(Qt5LinguistTools_DIR "${zu_host_linguist_dir}" CACHE PATH
                "Qt 5 translation tools (lrelease, lupdate) of the build machine")
        endif()
    endif()
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

get_filename_component(zu_wine_run "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${zu_wine_run}"
    --arch ${CMAKE_SYSTEM_PROCESSOR} --wineprefix "${CMAKE_BINARY_DIR}/wineprefix")
if(ZU_QT_WINDOWS_PREFIX)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR --qt "${ZU_QT_WINDOWS_PREFIX}")
endif()
list(APPEND CMAKE_CROSSCOMPILING_EMULATOR --)
