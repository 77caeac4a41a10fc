# Builds the host of host/ with the component as its subproject (ZU_MODE:
# fetchcontent or add_subdirectory), once with no build type (CMake's
# default) and once with Release, and runs its two programs in each.
# Everything goes into ZU_WORK_DIR, made afresh.
# zu_run() and the user's configuration folder, as the install tests have them.
include(${ZU_SOURCE_DIR}/tests/system/install/installsupport.cmake)

set(zu_launcher_arg)
if(ZU_CXX_COMPILER_LAUNCHER)
    set(zu_launcher_arg -DCMAKE_CXX_COMPILER_LAUNCHER=${ZU_CXX_COMPILER_LAUNCHER})
endif()

foreach(build_type "" Release)
    if(build_type)
        set(name ${build_type})
    else()
        set(name default)
    endif()
    set(build ${ZU_WORK_DIR}/${name})
    file(REMOVE_RECURSE ${build})
    zu_run("configuring the host (${ZU_MODE}, build type '${build_type}')"
        ${CMAKE_COMMAND} -S ${ZU_SUBPROJECT_HOST_DIR} -B ${build} -G ${ZU_GENERATOR}
            -DCMAKE_CXX_COMPILER=${ZU_CXX_COMPILER} ${zu_launcher_arg}
            -DCMAKE_BUILD_TYPE=${build_type}
            -DZU_MODE=${ZU_MODE}
            -DZU_COMPONENT_SOURCE_DIR=${ZU_SOURCE_DIR}
            -DZU_HOST_SOURCE_DIR=${ZU_HOST_SOURCE_DIR}
            -DZUCPUINFO_QT_MAJOR=${ZU_QT_MAJOR}
            -DZU_EXPECT_QT_MAJOR=${ZU_QT_MAJOR}
            -DZU_EXPECT_LOG_NAME=libzucpuinfo-qt${ZU_QT_MAJOR}.so.1.1.log)
    zu_run("building the host (${ZU_MODE}, build type '${build_type}')"
        ${CMAKE_COMMAND} --build ${build} -j ${ZU_JOBS})
    file(READ ${build}/zu-translations-dir.txt translations)
    foreach(lang de fr ja zh_CN)
        if(NOT EXISTS "${translations}/zucpuinfo_${lang}.qm")
            message(FATAL_ERROR "ZuCpuInfo_TRANSLATIONS_DIR ('${translations}') holds no zucpuinfo_${lang}.qm after the build")
        endif()
    endforeach()
    foreach(host zucpuinfo-host zucpuinfo-frameworkhost)
        zu_run("running ${host} (${ZU_MODE}, build type '${build_type}')" ${build}/${host})
        message(STATUS "${host} (${ZU_MODE}, build type '${build_type}'): ${zu_run_output}")
    endforeach()
endforeach()
