# Steps that the install tests share (included by installtest.cmake and
# sidebyside.cmake, which get the ZU_* variables from CMakeLists.txt).

# ZuApplication makes its default store in the user's configuration folder.
set(ENV{XDG_CONFIG_HOME} ${ZU_WORK_DIR}/config)

set(zu_config_args)
if(ZU_CONFIG)
    set(zu_config_args --config ${ZU_CONFIG})
endif()
# The flags the component was built with, for the hosts too.
set(zu_host_flags)
if(ZU_SANITIZE)
    set(zu_host_flags "-fsanitize=${ZU_SANITIZE} -fno-omit-frame-pointer")
endif()
set(zu_build_type_arg)
if(ZU_BUILD_TYPE)
    set(zu_build_type_arg -DCMAKE_BUILD_TYPE=${ZU_BUILD_TYPE})
endif()

# zu_run(<what> <command...>): runs the command, fails the test with its
# output if it fails, and leaves its standard output in zu_run_output.
function(zu_run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
    endif()
    set(zu_run_output "${out}" PARENT_SCOPE)
endfunction()

# zu_install(<build dir> <prefix> [--config <config>]): in this build's
# configuration unless another is given.
function(zu_install build prefix)
    set(config_args ${zu_config_args})
    if(ARGN)
        set(config_args ${ARGN})
    endif()
    zu_run("cmake --install ${build}" ${CMAKE_COMMAND} --install ${build} --prefix ${prefix} ${config_args})
endfunction()

# zu_installed_files(<prefix> <variable>): every file under the prefix,
# relative to it.
function(zu_installed_files prefix variable)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

# zu_check_installed(<prefix> <Qt major> <with Designer plugin>): what the
# prefix must hold of the build for that Qt, and that its header folder
# holds the public headers only.
function(zu_check_installed prefix major designer)
    zu_installed_files(${prefix} installed)
    set(headers zucpuinfoglobal.h zucpuinfo_export.h zucpuinfoex.h zucpuinfowidget.h
                zucpuinfownd.h zucpuinfotranslation.h zuprocessorset.h
                zuprocessoravailability.h zuprocessortopology.h zuprocessorselection.h zuprocessormodel.h
                zuthreadaffinity.h zuthreadkeeper.h zuthreadpoolpinner.h zucpuinsight.h zucpuquota.h)
    set(expected)
    foreach(header IN LISTS headers)
        list(APPEND expected include/zucpuinfo-qt${major}/${header})
    endforeach()
    foreach(header zufc0global.h zupref.h zuapplication.h)
        list(APPEND expected include/zufc0-qt${major}/${header})
    endforeach()
    foreach(lang de fr ja zh_CN)
        list(APPEND expected share/zucpuinfo-qt${major}/translations/zucpuinfo_${lang}.qm)
    endforeach()
    list(APPEND expected bin/zucpuload-qt${major})
    set(package "lib[^/]*/cmake/ZuCpuInfoQt${major}/ZuCpuInfoQt${major}")
    set(expected_patterns
        "lib[^/]*/libzucpuinfo-qt${major}\\.so\\.1$"
        "lib[^/]*/libzufc0-qt${major}\\.so$"
        "${package}Config\\.cmake$"
        "${package}ConfigVersion\\.cmake$"
        "${package}Targets\\.cmake$"
        "lib[^/]*/pkgconfig/zucpuinfo-qt${major}\\.pc$")
    if(designer)
        list(APPEND expected_patterns "qt${major}/plugins/designer/libzucpuinfodesigner\\.so$")
    endif()
    foreach(file IN LISTS expected)
        if(NOT file IN_LIST installed)
            message(FATAL_ERROR "not installed: ${file}\ninstalled: ${installed}")
        endif()
    endforeach()
    foreach(pattern IN LISTS expected_patterns)
        set(matches ${installed})
        list(FILTER matches INCLUDE REGEX "${pattern}")
        if(NOT matches)
            message(FATAL_ERROR "nothing installed matches ${pattern}\ninstalled: ${installed}")
        endif()
    endforeach()
    set(installed_headers ${installed})
    list(FILTER installed_headers INCLUDE REGEX "^include/zucpuinfo-qt${major}/")
    list(LENGTH installed_headers header_count)
    list(LENGTH headers expected_count)
    if(NOT header_count EQUAL expected_count)
        message(FATAL_ERROR "include/zucpuinfo-qt${major} holds other files than the public headers: ${installed_headers}")
    endif()
endfunction()

# zu_build_hosts(<prefix> <Qt major> <work folder>): the host project of
# host/, found through the package ZuCpuInfoQt<major> in the prefix, and the
# same host built from the pkg-config file alone; each is run once. The
# hosts check that the library's log is named after the library's own file.
function(zu_build_hosts prefix major work)
    set(log_name libzucpuinfo-qt${major}.so.1.1.log)
    set(host_build ${work}/host-cmake)
    zu_run("configuring the host project (Qt ${major})"
        ${CMAKE_COMMAND} -S ${ZU_HOST_SOURCE_DIR} -B ${host_build} -G ${ZU_GENERATOR}
            -DCMAKE_PREFIX_PATH=${prefix}
            -DCMAKE_CXX_COMPILER=${ZU_CXX_COMPILER}
            "-DCMAKE_CXX_FLAGS=${zu_host_flags}"
            "-DCMAKE_EXE_LINKER_FLAGS=${zu_host_flags}"
            ${zu_build_type_arg}
            -DZU_EXPECT_QT_MAJOR=${major}
            -DZU_EXPECT_LOG_NAME=${log_name})
    zu_run("building the host project (Qt ${major})" ${CMAKE_COMMAND} --build ${host_build} ${zu_config_args})
    foreach(host zucpuinfo-host zucpuinfo-frameworkhost)
        set(host_exe ${host_build}/${host})
        if(ZU_CONFIG AND NOT EXISTS ${host_exe})
            set(host_exe ${host_build}/${ZU_CONFIG}/${host})
        endif()
        if(NOT EXISTS ${host_exe})
            message(FATAL_ERROR "the host project built no ${host} in ${host_build}")
        endif()
        zu_run("running ${host} (Qt ${major})" ${host_exe})
        message(STATUS "${host}, found with find_package: ${zu_run_output}")
    endforeach()

    # Qt built with reduced relocations wants position-independent code,
    # which pkg-config does not say.
    find_program(pkg_config pkg-config)
    if(NOT pkg_config)
        message(STATUS "no pkg-config: the pkg-config half is left out")
        return()
    endif()
    set(pc_name zucpuinfo-qt${major})
    file(GLOB_RECURSE pc_file ${prefix}/*/${pc_name}.pc)
    get_filename_component(pc_dir "${pc_file}" DIRECTORY)
    set(ENV{PKG_CONFIG_PATH} ${pc_dir})
    zu_run("pkg-config" ${pkg_config} --cflags --libs ${pc_name})
    string(STRIP "${zu_run_output}" pc_flags)
    separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
    zu_run("pkg-config libdir" ${pkg_config} --variable=libdir ${pc_name})
    string(STRIP "${zu_run_output}" pc_libdir)
    separate_arguments(host_flag_list UNIX_COMMAND "${zu_host_flags}")
    set(host_pc ${work}/host-pkgconfig)
    file(MAKE_DIRECTORY ${host_pc})
    zu_run("building the host from pkg-config (Qt ${major})"
        ${ZU_CXX_COMPILER} -std=c++17 -fPIC ${host_flag_list} -DZU_EXPECT_QT_MAJOR=${major}
            "-DZU_EXPECT_LOG_NAME=\"${log_name}\""
            ${ZU_HOST_SOURCE_DIR}/main.cpp ${pc_flags} -Wl,-rpath,${pc_libdir}
            -o ${host_pc}/zucpuinfo-host)
    zu_run("running the host built from pkg-config (Qt ${major})" ${host_pc}/zucpuinfo-host)
    message(STATUS "zucpuinfo-host, built from pkg-config: ${zu_run_output}")
endfunction()
