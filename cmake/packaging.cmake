# Desktop integration and the Debian package. Included last, once every
# target and install rule exists.

# The menu entry; the icons and sounds are installed by resources/.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../packaging/kolbrix.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kolbrix")
set(CPACK_PACKAGE_VENDOR "Kolbrix developers")
set(CPACK_PACKAGE_CONTACT "Kolbrix developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Machine à sous à quatre rouleaux de cartes à jouer")
set(CPACK_PACKAGE_DESCRIPTION
  "Kolbrix est une machine à sous de bureau : quatre rouleaux montrent des \
cartes à jouer, un levier les lance et les combinaisons gagnantes rapportent \
des crédits.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kolbrix developers")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Library dependencies are read from the program itself (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window sets its texts in DejaVu Sans so the rules fit their box.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# The plugins Qt loads at run time (window system, JPEG reader, sound back
# end) ship in libqt6gui6 and libqt6multimedia6, which the program links,
# so the computed list already brings them.

include(CPack)
