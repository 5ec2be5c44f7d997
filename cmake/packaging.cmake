# Desktop integration and documentation, as `cmake --install` lays them out
# for a user's own install and for the Debian package (debian/). Included
# last, once every target and install rule exists.
set(kolbrix_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)

# The menu entry and what software centres read; the icons and the sounds
# are installed by resources/.
install(FILES ${kolbrix_packaging_dir}/kolbrix.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${kolbrix_packaging_dir}/io.github.kolbrix.kolbrix.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# The manual pages, the changelog and the copyright file as they are: in the
# Debian package, debhelper installs the same changelog and copyright file
# and compresses the pages and the changelog (dh_compress).
install(FILES ${kolbrix_packaging_dir}/man/kolbrix.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${kolbrix_packaging_dir}/man/fr/kolbrix.6
  DESTINATION ${CMAKE_INSTALL_MANDIR}/fr/man6)
install(FILES ${PROJECT_SOURCE_DIR}/debian/changelog ${PROJECT_SOURCE_DIR}/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kolbrix)
# Building the game makes everything `cmake --install` lays out.
add_dependencies(kolbrix kolbrix_icons)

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
