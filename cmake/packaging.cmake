# Desktop integration, documentation and the Debian package. Included last,
# once every target and install rule exists.
set(kolbrix_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(KOLBRIX_MAINTAINER
  "Kolbrix developers <maintainers@users.noreply.c-seed-04e013e1.example>")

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
                      "changelog|doc/changelog")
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
# A native package's changelog is changelog.gz; the copyright file lies
# beside it, uncompressed.
install(FILES ${kolbrix_docs_dir}/doc/changelog.gz ${kolbrix_packaging_dir}/copyright
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kolbrix)

# --- The Debian package (cpack -G DEB) ---------------------------------------
# CPack makes a package lintian accepts once the files above are installed,
# so no debian/ folder is kept beside it.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kolbrix")
set(CPACK_PACKAGE_VENDOR "Kolbrix developers")
set(CPACK_PACKAGE_CONTACT "${KOLBRIX_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four-reel slot machine whose reels show playing cards")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOLBRIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description, under the synopsis above; "." stands for an empty line.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kolbrix is a slot machine for the desktop. Four reels show playing cards,"
  "one suit each; pull the lever and they spin, then stop on four random"
  "cards. A pull costs one of the ten credits you start with; four of a kind"
  "pays 25 to 50 credits, a pair of Aces, Kings, Queens, Jacks or Tens on the"
  "two red or the two black reels pays 5 to 15. No money is involved."
  "."
  "The game is in French. It plays with the mouse, or with the keyboard and"
  "a screen reader.")
# Library dependencies are read from the program itself (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window sets its texts in DejaVu Sans so the rules fit their box. The
# window-system plugin for X and the JPEG reader ship in libqt6gui6, which the
# program links; the one for Wayland sessions is a package of its own.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-wayland")

include(CPack)
