# Configures the sources into a build folder that shares no folder but the
# root with them (/tmp/..., /var/tmp/... or /dev/shm/... for sources
# elsewhere), and fails when the configuration does not end within
# ZU_BOUND seconds or fails. Such trees have only the root in common:
# whatever walks up from one towards the other must stop there.
# Prints "SKIP: ..." (the test's skip expression) when no such folder can
# be made here.

get_filename_component(zu_source_real "${ZU_SOURCE_DIR}" REALPATH)
string(REGEX MATCH "^/[^/]*" zu_source_top "${zu_source_real}")

set(zu_build "")
foreach(zu_candidate /tmp /var/tmp /dev/shm)
    if(NOT IS_DIRECTORY "${zu_candidate}")
        continue()
    endif()
    get_filename_component(zu_real "${zu_candidate}" REALPATH)
    string(REGEX MATCH "^/[^/]*" zu_top "${zu_real}")
    if(zu_top STREQUAL zu_source_top OR zu_top STREQUAL "/")
        continue()
    endif()
    string(RANDOM LENGTH 8 zu_name)
    set(zu_try "${zu_real}/zucpuinfo-apart-${zu_name}")
    file(MAKE_DIRECTORY "${zu_try}")
    if(IS_DIRECTORY "${zu_try}")
        set(zu_build "${zu_try}")
        break()
    endif()
endforeach()
if(NOT zu_build)
    message("SKIP: no writable folder here shares only / with ${zu_source_real} (tried /tmp, /var/tmp, /dev/shm)")
    return()
endif()

message(STATUS "configuring ${zu_source_real} into ${zu_build}, at most ${ZU_BOUND} s")
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${zu_source_real} -B ${zu_build} -G ${ZU_GENERATOR}
            -DCMAKE_CXX_COMPILER=${ZU_CXX_COMPILER}
            -DZUCPUINFO_QT_MAJOR=${ZU_QT_MAJOR}
    TIMEOUT ${ZU_BOUND}
    RESULT_VARIABLE zu_result
    OUTPUT_VARIABLE zu_output
    ERROR_VARIABLE zu_output)
set(zu_testfile "${zu_build}/tests/system/subproject/CTestTestfile.cmake")
set(zu_tests "")
if(EXISTS "${zu_testfile}")
    file(READ "${zu_testfile}" zu_tests)
endif()
file(REMOVE_RECURSE "${zu_build}")

if(NOT zu_result EQUAL 0)
    string(LENGTH "${zu_output}" zu_length)
    if(zu_length GREATER 4000)
        math(EXPR zu_from "${zu_length} - 4000")
        string(SUBSTRING "${zu_output}" ${zu_from} -1 zu_output)
    endif()
    if(zu_result MATCHES "timeout")
        message(FATAL_ERROR "configuring into ${zu_build} did not end within ${ZU_BOUND} s:\n${zu_output}")
    endif()
    message(FATAL_ERROR "configuring into ${zu_build} failed (${zu_result}):\n${zu_output}")
endif()
# The subproject tests share a compiler cache base folder only with trees
# that have more than the root in common: the whole file system as the
# base would rewrite every absolute path.
if(NOT zu_tests MATCHES "subproject_fetchcontent")
    message(FATAL_ERROR "the configured tree has no subproject tests (${zu_testfile})")
endif()
if(zu_tests MATCHES "CCACHE_BASEDIR")
    message(FATAL_ERROR "trees that share only / got a compiler cache base folder:\n${zu_tests}")
endif()
