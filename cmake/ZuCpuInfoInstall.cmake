# What `cmake --install` puts into the prefix, for Qt 5 (a Qt 6 build puts
# the same with qt6, so that both go into one prefix side by side):
#   lib/        libzucpuinfo-qt5.so.1 (with its links) and libzufc0-qt5.so
#   include/zucpuinfo-qt5/  the public headers: the three classes, the
#               export headers and the translation loader
#   include/zufc0-qt5/      the host framework stand-in's headers
#   lib/cmake/ZuCpuInfoQt5/  the CMake package: find_package(ZuCpuInfoQt5)
#               gives ZuCpuInfo::zucpuinfo (and ZuCpuInfo::zufc0)
#   lib/pkgconfig/zucpuinfo-qt5.pc
#   share/zucpuinfo-qt5/translations/  the compiled translations
#               (installed by src/widgets/translations/translations.cmake)
#   lib/qt5/plugins/designer/  the Qt Designer plugin, if built
#   bin/zucpuload-qt5
# On Windows the DLLs and programs keep their plain names (zucpuinfo.dll).
#
# zucpuinfo links zufc0 privately: no public header names a zufc0 type,
# so hosts compile without its headers and link without naming it. The
# library is installed all the same (the panel needs it at run time, and
# so does the linker when it checks zucpuinfo's own dependencies), and with
# its headers and target, for hosts that stand in for the framework with
# it (ZuApplication carries the store that the panel writes its preference
# to).
include(CMakePackageConfigHelpers)

set(ZUCPUINFO_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/${ZUCPUINFO_PACKAGE_NAME}"
    CACHE STRING "Where the CMake package goes, relative to the prefix")
set(zu_zufc0_includedir "${CMAKE_INSTALL_INCLUDEDIR}/zufc0${ZUCPUINFO_QT_SUFFIX}")

# An exported target may name source folders only for the build tree.
set_property(TARGET zufc0 PROPERTY INTERFACE_INCLUDE_DIRECTORIES
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src/zufc0>"
    "$<INSTALL_INTERFACE:${zu_zufc0_includedir}>")

# The installed zucpuinfo finds zufc0 beside itself, wherever the prefix
# ends up.
if(NOT WIN32 AND NOT APPLE)
    set_target_properties(zucpuinfo PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(TARGETS zucpuinfo zufc0 EXPORT ZuCpuInfoTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
get_property(zu_public_headers GLOBAL PROPERTY ZUCPUINFO_PUBLIC_HEADERS)
install(FILES ${zu_public_headers} DESTINATION ${ZUCPUINFO_INSTALL_INCLUDEDIR})
# zufc0's public headers (the docs target documents them too).
set(ZUCPUINFO_ZUFC0_PUBLIC_HEADERS
    ${PROJECT_SOURCE_DIR}/src/zufc0/zufc0global.h
    ${PROJECT_SOURCE_DIR}/src/zufc0/zupref.h
    ${PROJECT_SOURCE_DIR}/src/zufc0/zuapplication.h)
install(FILES ${ZUCPUINFO_ZUFC0_PUBLIC_HEADERS} DESTINATION ${zu_zufc0_includedir})

if(TARGET zucpuload)
    file(RELATIVE_PATH zu_bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
    if(NOT WIN32 AND NOT APPLE)
        set_target_properties(zucpuload PROPERTIES INSTALL_RPATH "$ORIGIN/${zu_bin_to_lib}")
    endif()
    install(TARGETS zucpuload RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The CMake package. The configuration file records the Qt major version
# the library was built against and finds that Qt for the host, at least
# in the minor version it was built with.
set(ZUCPUINFO_QT_MIN_VERSION
    "${Qt${ZUCPUINFO_QT_MAJOR}Core_VERSION_MAJOR}.${Qt${ZUCPUINFO_QT_MAJOR}Core_VERSION_MINOR}")
install(EXPORT ZuCpuInfoTargets
    NAMESPACE ZuCpuInfo::
    FILE ${ZUCPUINFO_PACKAGE_NAME}Targets.cmake
    DESTINATION ${ZUCPUINFO_INSTALL_CMAKEDIR})
configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/ZuCpuInfoConfig.cmake.in
    ${PROJECT_BINARY_DIR}/${ZUCPUINFO_PACKAGE_NAME}Config.cmake
    INSTALL_DESTINATION ${ZUCPUINFO_INSTALL_CMAKEDIR}
    PATH_VARS ZUCPUINFO_INSTALL_TRANSLATIONSDIR)
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/${ZUCPUINFO_PACKAGE_NAME}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/${ZUCPUINFO_PACKAGE_NAME}Config.cmake
    ${PROJECT_BINARY_DIR}/${ZUCPUINFO_PACKAGE_NAME}ConfigVersion.cmake
    DESTINATION ${ZUCPUINFO_INSTALL_CMAKEDIR})

# The pkg-config file names its prefix relative to its own folder, so that
# it stays right for any --prefix given to cmake --install.
file(RELATIVE_PATH zu_pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" zu_pc_to_prefix "${zu_pc_to_prefix}")
set(zu_pc_name zucpuinfo${ZUCPUINFO_QT_SUFFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/zucpuinfo.pc.in ${PROJECT_BINARY_DIR}/${zu_pc_name}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${zu_pc_name}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
