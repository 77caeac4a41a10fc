# The component is built from layers, one per source folder, each a target
# of its own, bottom up:
#
#   platform     zucpuinfo_platform    the operating-system layer, without Qt
#                zucpuinfo_procstat    the /proc/stat parser (a helper of
#                                      the Linux backend)
#                zucpuinfo_processorgroups  Windows processor groups (a
#                                      helper of the Windows backend)
#                zucpuinfo_threadcalls the thread functions by the system's
#                                      calls (a helper of the real backend
#                                      and of zucpuinfo_fakeos)
#                zucpuinfo_backend     the real backend (an object library)
#   diagnostics  zucpuinfo_diagnostics the failure log
#   sampler      zucpuinfo_sampler     CZuCpuInfoEx
#   processors   zucpuinfo_processors  the processor set, availability and
#                                      topology, the enable rules
#   threads      zucpuinfo_threads     pinning threads to processor sets,
#                                      keeping threads and pools on them
#   widgets      zucpuinfo_widgets     ZuCpuInfoWidget, ZuCpuInfoWnd, translations
#   tests/support/fake   zucpuinfo_fakeplatform the fake backend (an object library)
#                zucpuinfo_fakethreads  its table of threads (an object library)
#
# A layer sees the headers of its own folder and of the layers it names as
# dependencies, nothing else: an include that reaches past them fails to
# compile (tests/build/layers checks that). The shared library zucpuinfo, and the
# static zucpuinfo_fakeos of the tests, are made of the objects of every
# layer, compiled once, and of one backend; their users see only the public
# headers. A test that needs a layer's internals links that layer's target
# as well (and zucpuinfo_fakeos for the classes, which hands its users
# ZUCPUINFO_STATIC).
#
# A new layer is a folder with a CMakeLists.txt that calls zu_add_module(),
# added with add_subdirectory() in the top-level CMakeLists.txt in its place
# among the others, and named as a dependency by the layers that use it.

# zu_add_module(<name> [NO_QT] [BACKEND | HELPER]
#               SOURCES <files...>
#               [PUBLIC_HEADERS <headers...>]
#               [PUBLIC <targets...>] [PRIVATE <targets...>])
#
# Makes zucpuinfo_<name> from files of the current folder: a static library
# whose objects also go into the component. With BACKEND, an object library
# that is left out of it, since the component's builder picks one backend
# (the real one or the fake one) at its link; with HELPER, a static library
# that is left out of it too, and that goes into the component only through
# the targets that link it (a backend's parser, which its tests link too).
# - The folder is the target's include directory, handed to every target
#   that links it. Dependencies given as PUBLIC are handed on further
#   (name there what the layer's own headers include); PRIVATE ones are not.
# - NO_QT: the layer holds no Qt (no moc; it names no Qt target).
# - PUBLIC_HEADERS: those of the files that are the library's interface.
function(zu_add_module name)
    cmake_parse_arguments(ARG "NO_QT;BACKEND;HELPER" "" "SOURCES;PUBLIC_HEADERS;PUBLIC;PRIVATE" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "zu_add_module(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    set(target zucpuinfo_${name})
    if(ARG_BACKEND)
        add_library(${target} OBJECT ${ARG_SOURCES})
    elseif(ARG_HELPER)
        add_library(${target} STATIC ${ARG_SOURCES})
    else()
        add_library(${target} STATIC ${ARG_SOURCES})
        set_property(GLOBAL APPEND PROPERTY ZUCPUINFO_MODULES ${target})
    endif()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    # Compiled as part of the library: the exported classes export.
    target_compile_definitions(${target} PRIVATE ZUCPUINFO_LIBRARY)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(ARG_NO_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    endif()
    foreach(header IN LISTS ARG_PUBLIC_HEADERS)
        zu_add_public_header(${CMAKE_CURRENT_SOURCE_DIR}/${header})
    endforeach()
endfunction()

# zu_add_public_header(<absolute path>): one header of the library's
# interface, installed and seen by the library's users.
function(zu_add_public_header path)
    set_property(GLOBAL APPEND PROPERTY ZUCPUINFO_PUBLIC_HEADERS ${path})
endfunction()

# zu_write_forwarders(<folder> <headers...>): fills <folder> with one
# forwarding header per given header (by absolute path), and nothing else,
# so that the folder on an include path shows those headers only.
function(zu_write_forwarders folder)
    set(names)
    foreach(header IN LISTS ARGN)
        get_filename_component(name ${header} NAME)
        list(APPEND names ${name})
        file(GENERATE OUTPUT ${folder}/${name}
             CONTENT "// Generated by the build: forwards to ${name}.\n#include \"${header}\"\n")
    endforeach()
    # What a header that is no longer forwarded left behind.
    file(GLOB present RELATIVE ${folder} ${folder}/*)
    foreach(name IN LISTS present)
        if(NOT name IN_LIST names)
            file(REMOVE ${folder}/${name})
        endif()
    endforeach()
endfunction()

# zu_hand_on_headers(<target> <headers...>): hands single headers of a lower
# layer (by absolute path) on to the targets that link <target>, because
# <target>'s own headers include them; the rest of that layer stays out of
# their sight.
function(zu_hand_on_headers target)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_handed_on)
    zu_write_forwarders(${folder} ${ARGN})
    target_include_directories(${target} INTERFACE ${folder})
endfunction()

# zu_stage_public_headers(<folder>): fills <folder> with one forwarding
# header per public header and makes the interface target zucpuinfo_headers
# that puts that folder, and nothing else of the sources, on the include
# path. The library's build interface is that folder, so the demo and the
# tests see in the build tree the headers that an installed host sees.
function(zu_stage_public_headers folder)
    get_property(headers GLOBAL PROPERTY ZUCPUINFO_PUBLIC_HEADERS)
    zu_write_forwarders(${folder} ${headers})
    add_library(zucpuinfo_headers INTERFACE)
    target_include_directories(zucpuinfo_headers INTERFACE ${folder})
    target_link_libraries(zucpuinfo_headers INTERFACE Qt::Core Qt::Gui Qt::Widgets)
endfunction()

# zu_build_component(<library target> <backend target>): puts the objects of
# every layer and of the given backend into the library and links what they
# need. The caller gives the library's users the public headers.
function(zu_build_component target backend)
    get_property(modules GLOBAL PROPERTY ZUCPUINFO_MODULES)
    # Nothing of its own to moc: the layers did.
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    foreach(module IN LISTS modules)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${module}>)
    endforeach()
    # The layers' own archives come along for their dependencies (Qt, zufc0,
    # system libraries); the linker takes nothing from them, since their
    # objects are all in already.
    target_link_libraries(${target} PRIVATE ${modules} ${backend})
    # Qt by its versioned targets, as the installed package hands it on.
    target_link_libraries(${target} PUBLIC
        Qt${ZUCPUINFO_QT_MAJOR}::Core Qt${ZUCPUINFO_QT_MAJOR}::Gui Qt${ZUCPUINFO_QT_MAJOR}::Widgets)
endfunction()
