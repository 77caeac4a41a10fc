# The component's translations. Included into widgets/CMakeLists.txt (not
# added as a subdirectory), so that the files generated here can be
# compiled into the widgets layer, and with it into the shared library and
# the test library alike.
#
# Each translations/zucpuinfo_<language>.ts is compiled to a .qm file by
# lrelease; the .qm files are built into the library as the resource
# ":/zucpuinfo/translations", from which zuCpuInfoLoadTranslation() loads
# them, and installed to ZUCPUINFO_INSTALL_TRANSLATIONSDIR
# (share/zucpuinfo-qt<major>/translations).
#
# `cmake --build <dir> --target zucpuinfo_lupdate` refreshes the .ts files
# from the sources (new texts are added unfinished, vanished ones dropped).
find_package(Qt${ZUCPUINFO_QT_MAJOR} REQUIRED COMPONENTS LinguistTools)

set(ZUCPUINFO_LANGUAGES de fr ja zh_CN)
set(zu_ts_dir ${PROJECT_SOURCE_DIR}/src/widgets/translations)
set(zu_qm_dir ${PROJECT_BINARY_DIR}/translations)
file(MAKE_DIRECTORY ${zu_qm_dir})

set(ZUCPUINFO_TS_FILES)
set(ZUCPUINFO_QM_FILES)
set(zu_qrc_entries)
foreach(lang ${ZUCPUINFO_LANGUAGES})
    set(ts ${zu_ts_dir}/zucpuinfo_${lang}.ts)
    set(qm ${zu_qm_dir}/zucpuinfo_${lang}.qm)
    add_custom_command(OUTPUT ${qm}
        COMMAND Qt${ZUCPUINFO_QT_MAJOR}::lrelease -silent ${ts} -qm ${qm}
        DEPENDS ${ts}
        COMMENT "Compiling the ${lang} translation"
        VERBATIM)
    list(APPEND ZUCPUINFO_TS_FILES ${ts})
    list(APPEND ZUCPUINFO_QM_FILES ${qm})
    string(APPEND zu_qrc_entries "        <file>zucpuinfo_${lang}.qm</file>\n")
endforeach()

# The resource file lists the .qm files by their names in the same folder.
# Written through configure_file, so that an unchanged list does not make
# the resource (and the library) build again.
file(WRITE ${zu_qm_dir}/zucpuinfo_translations.qrc.in
    "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/zucpuinfo/translations\">\n"
    "${zu_qrc_entries}"
    "    </qresource>\n</RCC>\n")
configure_file(${zu_qm_dir}/zucpuinfo_translations.qrc.in ${zu_qm_dir}/zucpuinfo_translations.qrc COPYONLY)

# rcc is run directly rather than through AUTORCC or qt_add_resources: the
# resource's files are generated, and its name is fixed, because the loader
# registers it by that name (Q_INIT_RESOURCE).
set(zu_qrc_cpp ${zu_qm_dir}/qrc_zucpuinfo_translations.cpp)
add_custom_command(OUTPUT ${zu_qrc_cpp}
    COMMAND Qt${ZUCPUINFO_QT_MAJOR}::rcc --name zucpuinfo_translations
            --output ${zu_qrc_cpp} ${zu_qm_dir}/zucpuinfo_translations.qrc
    DEPENDS ${zu_qm_dir}/zucpuinfo_translations.qrc ${ZUCPUINFO_QM_FILES}
    COMMENT "Building the translations into a resource"
    VERBATIM)
set_source_files_properties(${zu_qrc_cpp} PROPERTIES SKIP_AUTOGEN ON)

target_sources(zucpuinfo_widgets PRIVATE
    ${PROJECT_SOURCE_DIR}/src/widgets/zucpuinfotranslation.h
    ${PROJECT_SOURCE_DIR}/src/widgets/zucpuinfotranslation.cpp
    ${zu_qrc_cpp})
zu_add_public_header(${PROJECT_SOURCE_DIR}/src/widgets/zucpuinfotranslation.h)
install(FILES ${ZUCPUINFO_QM_FILES} DESTINATION ${ZUCPUINFO_INSTALL_TRANSLATIONSDIR})

# lupdate's guessing heuristics are off: a guessed translation of a new
# string (from a similar or the same text elsewhere) would read as a real
# one; new strings stay unfinished until a translator fills them in.
add_custom_target(zucpuinfo_lupdate
    COMMAND Qt${ZUCPUINFO_QT_MAJOR}::lupdate -silent -locations none -no-obsolete -source-language en
            -disable-heuristic similartext -disable-heuristic sametext -disable-heuristic number
            ${PROJECT_SOURCE_DIR}/src/widgets ${PROJECT_SOURCE_DIR}/src/processors
            -ts ${ZUCPUINFO_TS_FILES}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Refreshing the .ts files from the sources"
    VERBATIM)
