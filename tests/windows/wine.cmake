# Test programs built for Windows run under Wine (the toolchain's emulator),
# on Qt's offscreen platform, in a Wine prefix of the build's own that the
# first test makes and the last one stops; one at a time, since Wine runs
# them many times slower than Linux does and fails some when they run side
# by side. Label `windows`.
set(KOLBRIX_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
add_test(NAME wine_start COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wineprefix.sh start ${KOLBRIX_WINEPREFIX})
add_test(NAME wine_stop COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wineprefix.sh stop ${KOLBRIX_WINEPREFIX})
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP kolbrix_wine TIMEOUT 300)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP kolbrix_wine TIMEOUT 60)
set_tests_properties(wine_start wine_stop PROPERTIES LABELS windows RESOURCE_LOCK kolbrix_wine)

# Wine hands a program the variables QT_* and HOME only as WINEQT_* and
# WINEHOME. Without a console, Qt's messages and QtTest's log would go where
# Wine drops them (OutputDebugString): they go to stderr. The offscreen
# platform finds fonts only in QT_QPA_FONTDIR. Mono and Gecko are never
# offered. No display: the offscreen platform needs none.
set(KOLBRIX_WINE_ENVIRONMENT
  WINEPREFIX=${KOLBRIX_WINEPREFIX} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
  WINEQT_FORCE_STDERR_LOGGING=1 "WINEQT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/dejavu")

# kolbrix_wine_test(NAME HOME): the test NAME, a program built here with the
# offscreen platform (qt_import_plugins), run under Wine on it with HOME (a
# folder of this machine) as its home.
function(kolbrix_wine_test name home)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${KOLBRIX_WINE_ENVIRONMENT};WINEQT_QPA_PLATFORM=offscreen;WINEQT_ASSUME_STDERR_HAS_CONSOLE=1;WINEHOME=Z:${home}"
    ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:"
    LABELS windows
    FIXTURES_REQUIRED kolbrix_wine
    RESOURCE_LOCK kolbrix_wine
    TIMEOUT 900)
  file(MAKE_DIRECTORY ${home})
endfunction()
