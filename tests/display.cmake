# Tests of the built program on a real X display: a private Xvfb and window
# manager per case, real input through xdotool, checks on screenshots and
# window properties, and sound recorded from a private PulseAudio null sink.
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)

# Draws the credit box and the win message as the game does, so the tests
# can read them off the screen by comparison.
add_executable(kolbrix-render-reference display/render_reference.cpp)
target_link_libraries(kolbrix-render-reference PRIVATE Qt6::Widgets)
# A test tool, not part of the game: keep it out of the program's folder.
set_target_properties(kolbrix-render-reference PROPERTIES
  AUTOMOC OFF
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

set(KOLBRIX_DISPLAY_FAILURES ${CMAKE_BINARY_DIR}/display-failures)

function(kolbrix_display_test name script)
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/display/${script}
            $<TARGET_FILE:kolbrix> ${KOLBRIX_DISPLAY_FAILURES}
            --render-reference $<TARGET_FILE:kolbrix-render-reference>
            ${ARGN})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 240
    LABELS display
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endfunction()

kolbrix_display_test(display_first_look test_first_look.py)
kolbrix_display_test(display_pull test_pull.py)
kolbrix_display_test(display_play test_play.py)
kolbrix_display_test(display_quit test_quit.py)
kolbrix_display_test(display_sound test_sound.py)
