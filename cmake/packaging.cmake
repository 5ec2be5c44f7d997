# Desktop integration and documentation, as `cmake --install` lays them out
# for a user's own install and for the Debian package (debian/). Included
# last, once every target and install rule exists.
set(kolbrix_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
# The Debian package installs the changelog and the copyright file itself.
option(KOLBRIX_INSTALL_DOCS "Install the changelog and copyright file" ON)

# The menu entry and what software centres read; the icons and the sounds
# are installed by resources/.
install(FILES ${kolbrix_packaging_dir}/kolbrix.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${kolbrix_packaging_dir}/io.github.kolbrix.kolbrix.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# The manual pages and the changelog, compressed as Debian wants them:
# gzip -9n, with no file name or time stamp, so a rebuild gives the same bytes.
find_program(KOLBRIX_GZIP gzip REQUIRED)
set(kolbrix_docs_dir ${CMAKE_BINARY_DIR}/packaging)
set(kolbrix_doc_files)
foreach(pair IN ITEMS "man/kolbrix.6|man/man6/kolbrix.6"
                      "man/fr/kolbrix.6|man/fr/man6/kolbrix.6"
                      "../debian/changelog|doc/changelog")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  set(copy ${kolbrix_docs_dir}/${target})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${kolbrix_packaging_dir}/${source} ${copy}
    COMMAND ${KOLBRIX_GZIP} -9nf ${copy}
    DEPENDS ${kolbrix_packaging_dir}/${source}
    VERBATIM)
  list(APPEND kolbrix_doc_files ${copy}.gz)
endforeach()
add_custom_target(kolbrix_docs DEPENDS ${kolbrix_doc_files})
# Building the game makes everything `cmake --install` lays out.
add_dependencies(kolbrix kolbrix_docs kolbrix_icons)

install(FILES ${kolbrix_docs_dir}/man/man6/kolbrix.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${kolbrix_docs_dir}/man/fr/man6/kolbrix.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/fr/man6)
# The changelog is changelog.gz, as in a native package; the copyright file
# lies beside it, uncompressed.
if(KOLBRIX_INSTALL_DOCS)
  install(FILES ${kolbrix_docs_dir}/doc/changelog.gz ${PROJECT_SOURCE_DIR}/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kolbrix)
endif()

# rcc stores each file's time of change in the program unless told a date:
# SOURCE_DATE_EPOCH when the builder gives one (dpkg does), else the date of
# the latest changelog entry, so a rebuild gives the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(kolbrix_source_date "$ENV{SOURCE_DATE_EPOCH}")
else()
  file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog kolbrix_trailer
       REGEX "^ -- .*  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^.*>  " "" kolbrix_trailer "${kolbrix_trailer}")
  execute_process(COMMAND date -u -d "${kolbrix_trailer}" +%s
    OUTPUT_VARIABLE kolbrix_source_date OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endif()
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
  "${CMAKE_COMMAND} -E env QT_RCC_SOURCE_DATE_OVERRIDE=${kolbrix_source_date}")
