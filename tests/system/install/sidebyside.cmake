# cmake -P script behind the install_side_by_side test: this build and a
# build of the same sources for the other Qt major version install into
# one prefix, as a distribution ships both; no file of one may be a file of
# the other, and the hosts of both Qt versions build and run against that
# prefix. The other build is made here (tests off) and kept between runs.
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/installsupport.cmake)

math(EXPR other_qt "11 - ${ZU_QT_MAJOR}")
set(other_build ${ZU_WORK_DIR}/build-qt${other_qt})
set(prefix ${ZU_WORK_DIR}/prefix)
set(other_alone ${ZU_WORK_DIR}/prefix-qt${other_qt}-alone)
file(REMOVE_RECURSE ${prefix} ${other_alone} ${ZU_WORK_DIR}/hosts-qt5 ${ZU_WORK_DIR}/hosts-qt6)

# A build for the other Qt that the run has made already is taken as it
# stands (brought up to date first); it must be of these sources. It may be
# of another build type (a Debug build beside a distribution's release
# build is what a developer has): it is built and installed in its own
# configuration, since an install asked for another one leaves out the
# package's imported-target file of the configuration that was built.
set(reuse FALSE)
set(other_config_args ${zu_config_args})
if(ZU_OTHER_BUILD_DIR AND EXISTS ${ZU_OTHER_BUILD_DIR}/CMakeCache.txt)
    file(STRINGS ${ZU_OTHER_BUILD_DIR}/CMakeCache.txt other_major REGEX "^ZUCPUINFO_QT_MAJOR:")
    file(STRINGS ${ZU_OTHER_BUILD_DIR}/CMakeCache.txt other_home REGEX "^CMAKE_HOME_DIRECTORY:")
    file(STRINGS ${ZU_OTHER_BUILD_DIR}/CMakeCache.txt other_type REGEX "^CMAKE_BUILD_TYPE:")
    file(STRINGS ${ZU_OTHER_BUILD_DIR}/CMakeCache.txt other_sanitize REGEX "^ZUCPUINFO_SANITIZE:")
    string(REGEX REPLACE "^[^=]*=" "" other_major "${other_major}")
    string(REGEX REPLACE "^[^=]*=" "" other_home "${other_home}")
    string(REGEX REPLACE "^[^=]*=" "" other_type "${other_type}")
    string(REGEX REPLACE "^[^=]*=" "" other_sanitize "${other_sanitize}")
    get_filename_component(other_home "${other_home}" REALPATH)
    get_filename_component(own_home "${ZU_SOURCE_DIR}" REALPATH)
    # With the same sanitizers: the hosts are built with this build's.
    if(other_major STREQUAL other_qt AND other_home STREQUAL own_home AND "${other_sanitize}" STREQUAL "${ZU_SANITIZE}")
        set(reuse TRUE)
        set(other_build ${ZU_OTHER_BUILD_DIR})
        set(other_config_args)
        if(other_type)
            set(other_config_args --config ${other_type})
        endif()
        message(STATUS "installing the Qt ${other_qt} build in ${other_build} (${other_type})")
    else()
        message(STATUS "${ZU_OTHER_BUILD_DIR} is no Qt ${other_qt} build of ${ZU_SOURCE_DIR} with sanitizers '${ZU_SANITIZE}'; making one")
    endif()
endif()

if(NOT reuse)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${ZU_SOURCE_DIR} -B ${other_build} -G ${ZU_GENERATOR}
            -DCMAKE_CXX_COMPILER=${ZU_CXX_COMPILER} ${zu_build_type_arg}
            -DZUCPUINFO_QT_MAJOR=${other_qt} -DZUCPUINFO_BUILD_TESTS=OFF
            -DZUCPUINFO_SANITIZE=${ZU_SANITIZE}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        if("${out}${err}" MATCHES "Qt${other_qt}Config\\.cmake")
            message(STATUS "ZU_SKIP: Qt ${other_qt} is not installed, so there is no second build to install beside this one")
            return()
        endif()
        message(FATAL_ERROR "configuring the Qt ${other_qt} build failed (${result}):\n${out}\n${err}")
    endif()
endif()
zu_run("building for Qt ${other_qt}" ${CMAKE_COMMAND} --build ${other_build} --parallel 4 ${other_config_args})

# The other build alone, for its list of files; then both into one prefix.
zu_install(${other_build} ${other_alone} ${other_config_args})
zu_installed_files(${other_alone} other_files)
zu_install(${ZU_BUILD_DIR} ${prefix})
zu_installed_files(${prefix} own_files)
set(shared)
foreach(file IN LISTS own_files)
    if(file IN_LIST other_files)
        list(APPEND shared ${file})
    endif()
endforeach()
if(shared)
    string(REPLACE ";" "\n  " shared_text "${shared}")
    message(FATAL_ERROR "the Qt ${ZU_QT_MAJOR} and the Qt ${other_qt} build both install:\n  ${shared_text}")
endif()
zu_install(${other_build} ${prefix} ${other_config_args})

zu_check_installed(${prefix} ${ZU_QT_MAJOR} ${ZU_DESIGNER_PLUGIN})
zu_check_installed(${prefix} ${other_qt} FALSE)
foreach(major ${ZU_QT_MAJOR} ${other_qt})
    zu_build_hosts(${prefix} ${major} ${ZU_WORK_DIR}/hosts-qt${major})
endforeach()
