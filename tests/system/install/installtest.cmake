# cmake -P script behind the install_find_package test; the variables come
# from tests/system/install/CMakeLists.txt.
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/installsupport.cmake)

set(prefix ${ZU_WORK_DIR}/prefix)
file(REMOVE_RECURSE ${ZU_WORK_DIR})
file(MAKE_DIRECTORY ${ZU_WORK_DIR})

zu_install(${ZU_BUILD_DIR} ${prefix})
zu_check_installed(${prefix} ${ZU_QT_MAJOR} ${ZU_DESIGNER_PLUGIN})
zu_build_hosts(${prefix} ${ZU_QT_MAJOR} ${ZU_WORK_DIR})

# A project that uses the other Qt major version is turned away by the
# package, not left to mix two Qt versions in one process.
math(EXPR other_qt "11 - ${ZU_QT_MAJOR}")
set(gap "[ \t\r\n]+")  # CMake may wrap a message at any space
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${ZU_HOST_SOURCE_DIR} -B ${ZU_WORK_DIR}/host-other-qt -G ${ZU_GENERATOR}
        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${ZU_CXX_COMPILER}
        -DZU_EXPECT_QT_MAJOR=${ZU_QT_MAJOR} -DZU_FIND_QT_FIRST=${other_qt}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
    message(FATAL_ERROR "the package was found by a project that uses Qt ${other_qt}:\n${out}\n${err}")
elseif("${out}${err}" MATCHES "built${gap}against${gap}Qt${gap}${ZU_QT_MAJOR},${gap}but${gap}this${gap}project${gap}uses${gap}Qt${gap}${other_qt}")
    message(STATUS "a Qt ${other_qt} project is turned away")
elseif("${out}${err}" MATCHES "Qt${other_qt}Config\\.cmake")
    message(STATUS "Qt ${other_qt} is not installed: the check against mixing is left out")
else()
    message(FATAL_ERROR "a Qt ${other_qt} project failed, but not for its Qt:\n${out}\n${err}")
endif()
