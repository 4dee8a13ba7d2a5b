# What `cmake --install` puts under the prefix. The program looks for its screen file
# in share/zovuvara/ beside the bin/ directory it runs from, so these two places go
# together.
set(ZOVUVARA_DATA_DIR share/zovuvara)
set(ZOVUVARA_DOC_DIR share/doc/zovuvara)

install(TARGETS zovuvara zovuvara-genbbs RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/dist/ZOVUVARA.BBS DESTINATION ${ZOVUVARA_DATA_DIR})

# Samples for the sysop to copy: the settings with their defaults and an archive viewer.
set(ZOVUVARA_VIEWER_SCRIPT ${PROJECT_SOURCE_DIR}/tools/arcview.sh)
install(FILES ${PROJECT_SOURCE_DIR}/dist/ZOVUVARA.CFG ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${ZOVUVARA_DOC_DIR})
install(PROGRAMS ${ZOVUVARA_VIEWER_SCRIPT} DESTINATION ${ZOVUVARA_DOC_DIR})

# Manual pages, compressed as man and Debian expect them.
find_program(ZOVUVARA_GZIP gzip REQUIRED)
set(ZOVUVARA_MAN_PAGES zovuvara.1 zovuvara.cfg.5)
set(ZOVUVARA_MAN_GZ)
foreach(page ${ZOVUVARA_MAN_PAGES})
    set(source ${PROJECT_SOURCE_DIR}/doc/${page})
    set(gz ${PROJECT_BINARY_DIR}/doc/${page}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
        COMMAND ${ZOVUVARA_GZIP} -9 -n -c ${source} > ${gz}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND ZOVUVARA_MAN_GZ ${gz})
    string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
    install(FILES ${gz} DESTINATION share/man/man${section})
endforeach()
add_custom_target(zovuvara-man ALL DEPENDS ${ZOVUVARA_MAN_GZ})
