# What `cmake --install` puts into the prefix:
#   lib/        libzucpuinfo.so.1 (with its links) and libzufc0.so
#   include/zucpuinfo/  the public headers: the three classes, the export
#               header and the translation loader
#   include/zufc0/      the host framework stand-in's headers
#   lib/cmake/ZuCpuInfo/  the CMake package: find_package(ZuCpuInfo) gives
#               ZuCpuInfo::zucpuinfo (and ZuCpuInfo::zufc0)
#   lib/pkgconfig/zucpuinfo.pc
#   share/zucpuinfo/translations/  the compiled translations
#   lib/qt<5|6>/plugins/designer/  the Qt Designer plugin, if built
#   bin/zucpuload
#
# zucpuinfo links zufc0 privately: no public header names a zufc0 type,
# so hosts compile without its headers and link without naming it. The
# library is installed all the same (the panel needs it at run time, and
# so does the linker when it checks zucpuinfo's own dependencies), and with
# its headers and target, for hosts that stand in for the framework with
# it (ZuApplication carries the store that the panel writes its preference
# to).
include(CMakePackageConfigHelpers)

set(ZUCPUINFO_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZuCpuInfo"
    CACHE STRING "Where the CMake package goes, relative to the prefix")
set(ZUCPUINFO_INSTALL_TRANSLATIONSDIR "${CMAKE_INSTALL_DATADIR}/zucpuinfo/translations"
    CACHE STRING "Where the compiled translations go, relative to the prefix")
set(ZUCPUINFO_PUBLIC_HEADERS
    ${PROJECT_SOURCE_DIR}/global/zucpuinfoglobal.h
    ${PROJECT_SOURCE_DIR}/processors/zuprocessorset.h
    ${PROJECT_SOURCE_DIR}/processors/zuprocessoravailability.h
    ${PROJECT_SOURCE_DIR}/processors/zuprocessorselection.h
    ${PROJECT_SOURCE_DIR}/sampler/zucpuinfoex.h
    ${PROJECT_SOURCE_DIR}/widgets/zucpuinfowidget.h
    ${PROJECT_SOURCE_DIR}/widgets/zucpuinfownd.h
    ${PROJECT_SOURCE_DIR}/widgets/zucpuinfotranslation.h)

# An exported target may name source folders only for the build tree.
set_property(TARGET zufc0 PROPERTY INTERFACE_INCLUDE_DIRECTORIES
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/zufc0>"
    "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/zufc0>")

# The installed zucpuinfo finds zufc0 beside itself, wherever the prefix
# ends up.
if(NOT WIN32 AND NOT APPLE)
    set_target_properties(zucpuinfo PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(TARGETS zucpuinfo zufc0 EXPORT ZuCpuInfoTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${ZUCPUINFO_PUBLIC_HEADERS}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zucpuinfo)
install(FILES
    ${PROJECT_SOURCE_DIR}/zufc0/zufc0global.h
    ${PROJECT_SOURCE_DIR}/zufc0/zupref.h
    ${PROJECT_SOURCE_DIR}/zufc0/zuapplication.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zufc0)
install(FILES ${ZUCPUINFO_QM_FILES}
    DESTINATION ${ZUCPUINFO_INSTALL_TRANSLATIONSDIR})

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
    FILE ZuCpuInfoTargets.cmake
    DESTINATION ${ZUCPUINFO_INSTALL_CMAKEDIR})
configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/ZuCpuInfoConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ZuCpuInfoConfig.cmake
    INSTALL_DESTINATION ${ZUCPUINFO_INSTALL_CMAKEDIR}
    PATH_VARS ZUCPUINFO_INSTALL_TRANSLATIONSDIR)
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/ZuCpuInfoConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/ZuCpuInfoConfig.cmake
    ${PROJECT_BINARY_DIR}/ZuCpuInfoConfigVersion.cmake
    DESTINATION ${ZUCPUINFO_INSTALL_CMAKEDIR})

# The pkg-config file names its prefix relative to its own folder, so that
# it stays right for any --prefix given to cmake --install.
file(RELATIVE_PATH zu_pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" zu_pc_to_prefix "${zu_pc_to_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zucpuinfo.pc.in ${PROJECT_BINARY_DIR}/zucpuinfo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zucpuinfo.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
