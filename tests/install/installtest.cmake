# cmake -P script behind the install_find_package test; the variables come
# from tests/install/CMakeLists.txt.
cmake_minimum_required(VERSION 3.16)

set(prefix ${ZU_WORK_DIR}/prefix)
set(host_build ${ZU_WORK_DIR}/host-cmake)
set(host_pc ${ZU_WORK_DIR}/host-pkgconfig)
file(REMOVE_RECURSE ${ZU_WORK_DIR})
file(MAKE_DIRECTORY ${ZU_WORK_DIR})
# ZuApplication makes its default store in the user's configuration folder.
set(ENV{XDG_CONFIG_HOME} ${ZU_WORK_DIR}/config)

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(config_args)
if(ZU_CONFIG)
    set(config_args --config ${ZU_CONFIG})
endif()
run("cmake --install" ${CMAKE_COMMAND} --install ${ZU_BUILD_DIR} --prefix ${prefix} ${config_args})

# What the prefix must hold, and which internal headers it must not.
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
set(expected
    include/zucpuinfo/zucpuinfoglobal.h
    include/zucpuinfo/zucpuinfoex.h
    include/zucpuinfo/zucpuinfowidget.h
    include/zucpuinfo/zucpuinfownd.h
    include/zucpuinfo/zucpuinfotranslation.h
    include/zucpuinfo/zuprocessorset.h
    include/zucpuinfo/zuprocessoravailability.h
    include/zucpuinfo/zuprocessorselection.h
    share/zucpuinfo/translations/zucpuinfo_de.qm
    share/zucpuinfo/translations/zucpuinfo_fr.qm
    share/zucpuinfo/translations/zucpuinfo_ja.qm
    share/zucpuinfo/translations/zucpuinfo_zh_CN.qm)
set(expected_patterns
    "lib[^/]*/libzucpuinfo\\.so\\.1$"
    "lib[^/]*/libzufc0\\.so$"
    "lib[^/]*/cmake/ZuCpuInfo/ZuCpuInfoConfig\\.cmake$"
    "lib[^/]*/cmake/ZuCpuInfo/ZuCpuInfoConfigVersion\\.cmake$"
    "lib[^/]*/cmake/ZuCpuInfo/ZuCpuInfoTargets\\.cmake$"
    "lib[^/]*/pkgconfig/zucpuinfo\\.pc$")
if(ZU_DESIGNER_PLUGIN)
    list(APPEND expected_patterns "qt${ZU_QT_MAJOR}/plugins/designer/libzucpuinfodesigner\\.so$")
endif()
foreach(file ${expected})
    if(NOT file IN_LIST installed)
        message(FATAL_ERROR "not installed: ${file}\ninstalled: ${installed}")
    endif()
endforeach()
foreach(pattern ${expected_patterns})
    set(matches ${installed})
    list(FILTER matches INCLUDE REGEX "${pattern}")
    if(NOT matches)
        message(FATAL_ERROR "nothing installed matches ${pattern}\ninstalled: ${installed}")
    endif()
endforeach()
set(headers ${installed})
list(FILTER headers INCLUDE REGEX "^include/zucpuinfo/")
list(LENGTH headers header_count)
if(NOT header_count EQUAL 8)
    message(FATAL_ERROR "include/zucpuinfo holds other files than the public headers: ${headers}")
endif()

# The host project, found through the package alone.
set(host_flags)
if(ZU_SANITIZE)
    set(host_flags "-fsanitize=${ZU_SANITIZE} -fno-omit-frame-pointer")
endif()
set(build_type_arg)
if(ZU_BUILD_TYPE)
    set(build_type_arg -DCMAKE_BUILD_TYPE=${ZU_BUILD_TYPE})
endif()
run("configuring the host project"
    ${CMAKE_COMMAND} -S ${ZU_HOST_SOURCE_DIR} -B ${host_build} -G ${ZU_GENERATOR}
        -DCMAKE_PREFIX_PATH=${prefix}
        -DCMAKE_CXX_COMPILER=${ZU_CXX_COMPILER}
        "-DCMAKE_CXX_FLAGS=${host_flags}"
        "-DCMAKE_EXE_LINKER_FLAGS=${host_flags}"
        ${build_type_arg}
        -DZU_EXPECT_QT_MAJOR=${ZU_QT_MAJOR})
run("building the host project" ${CMAKE_COMMAND} --build ${host_build} ${config_args})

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

find_program(host_exe zucpuinfo-host PATHS ${host_build} ${host_build}/${ZU_CONFIG} NO_DEFAULT_PATH)
if(NOT host_exe)
    message(FATAL_ERROR "the host project built no zucpuinfo-host in ${host_build}")
endif()
run("running the host (find_package)" ${host_exe})
message(STATUS "find_package host: ${run_output}")
find_program(framework_host_exe zucpuinfo-frameworkhost PATHS ${host_build} ${host_build}/${ZU_CONFIG} NO_DEFAULT_PATH)
if(NOT framework_host_exe)
    message(FATAL_ERROR "the host project built no zucpuinfo-frameworkhost in ${host_build}")
endif()
run("running the framework host" ${framework_host_exe})
message(STATUS "framework host: ${run_output}")

# The same host from the pkg-config file alone. Qt built with reduced
# relocations wants position-independent code, which pkg-config does not
# say.
find_program(pkg_config pkg-config)
if(NOT pkg_config)
    message(STATUS "no pkg-config: the pkg-config half is left out")
    return()
endif()
file(GLOB_RECURSE pc_file ${prefix}/*/zucpuinfo.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run("pkg-config" ${pkg_config} --cflags --libs zucpuinfo)
string(STRIP "${run_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run("pkg-config libdir" ${pkg_config} --variable=libdir zucpuinfo)
string(STRIP "${run_output}" pc_libdir)
separate_arguments(host_flag_list UNIX_COMMAND "${host_flags}")
file(MAKE_DIRECTORY ${host_pc})
run("building the host from pkg-config"
    ${ZU_CXX_COMPILER} -std=c++17 -fPIC ${host_flag_list} -DZU_EXPECT_QT_MAJOR=${ZU_QT_MAJOR}
        ${ZU_HOST_SOURCE_DIR}/main.cpp ${pc_flags} -Wl,-rpath,${pc_libdir}
        -o ${host_pc}/zucpuinfo-host)
run("running the host (pkg-config)" ${host_pc}/zucpuinfo-host)
message(STATUS "pkg-config host: ${run_output}")
