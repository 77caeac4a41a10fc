# The zip a Windows user unpacks and runs (cpack -G ZIP in a Windows build
# against the Qt of ZU_QT_WINDOWS_PREFIX): the component as `cmake --install`
# lays it out (the DLL and its import library, zufc0, the public headers,
# the CMake and pkg-config files, the translations, zucpuload.exe), the
# demo, and the Qt and compiler runtime DLLs and the platform plugins they
# need, all in bin/ beside the programs, so that it runs with nothing else
# on the loader's path (scripts/windows/check-package.sh checks that).
#
# Named for the Qt major too, so that the Qt 5 and Qt 6 zips cannot be
# taken for each other: zucpuinfo-<version>-windows-<arch>.zip for Qt 5,
# zucpuinfo-<version>-qt6-windows-<arch>.zip for Qt 6; one folder of that
# name inside.
if(NOT WIN32 OR NOT ZU_QT_WINDOWS_PREFIX)
    return()
endif()

if(TARGET zucpuinfo-demo)
    install(TARGETS zucpuinfo-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The Qt DLLs the component, the demo and zucpuload link, and the compiler's
# runtime DLLs that scripts/windows/build-qtbase.sh keeps beside them.
set(zu_qt_bin "${ZU_QT_WINDOWS_PREFIX}/bin")
set(zu_qt_dlls)
foreach(module Core Gui Widgets)
    list(APPEND zu_qt_dlls "${zu_qt_bin}/Qt${ZUCPUINFO_QT_MAJOR}${module}.dll")
endforeach()
file(GLOB zu_libgcc_dll "${zu_qt_bin}/libgcc_s_*.dll")
list(APPEND zu_qt_dlls ${zu_libgcc_dll} "${zu_qt_bin}/libstdc++-6.dll" "${zu_qt_bin}/libwinpthread-1.dll")
foreach(dll IN LISTS zu_qt_dlls)
    if(NOT EXISTS "${dll}")
        message(FATAL_ERROR "${dll} is missing: ZU_QT_WINDOWS_PREFIX=${ZU_QT_WINDOWS_PREFIX} is not a whole "
                            "Qt for Windows of scripts/windows/build-qtbase.sh")
    endif()
endforeach()
install(FILES ${zu_qt_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})

# Qt looks for its plugins in platforms/ (and styles/) beside the program.
set(zu_qt_plugins "${ZU_QT_WINDOWS_PREFIX}/plugins")
install(FILES
    "${zu_qt_plugins}/platforms/qwindows.dll"
    "${zu_qt_plugins}/platforms/qoffscreen.dll"
    "${zu_qt_plugins}/platforms/qminimal.dll"
    DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
# Qt 6 has the native Windows look in a style plugin (Qt 5 has it in
# Qt5Widgets.dll): without it a program falls back to another style.
if(ZUCPUINFO_QT_MAJOR EQUAL 6 AND EXISTS "${zu_qt_plugins}/styles/qwindowsvistastyle.dll")
    install(FILES "${zu_qt_plugins}/styles/qwindowsvistastyle.dll" DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
endif()

if(ZUCPUINFO_QT_MAJOR EQUAL 5)
    set(zu_package_qt "")
else()
    set(zu_package_qt "qt${ZUCPUINFO_QT_MAJOR}-")
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zucpuinfo)
set(CPACK_PACKAGE_VENDOR ZuCpuInfo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Per-processor load meters with enable/disable buttons, for Qt Widgets")
set(CPACK_PACKAGE_FILE_NAME "zucpuinfo-${PROJECT_VERSION}-${zu_package_qt}windows-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES OFF)
include(CPack)
