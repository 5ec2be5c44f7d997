# The generated pictures, icon and sounds, and the installed layout.
kolbrix_gtest(test_resources test_pictures.cpp test_sounds.cpp)
# The sounds are read where the build leaves them, beside the program.
target_compile_definitions(test_resources PRIVATE
  KOLBRIX_SOUND_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
add_dependencies(test_resources kolbrix_sounds)

# Same generator, same bytes: a rebuild must not change what ships.
add_test(NAME resources_reproducible
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_generators.sh
          $<TARGET_FILE:kolbrix-art> ${KOLBRIX_PICTURES_DIR}
          $<TARGET_FILE:kolbrix-sounds> ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# What `cmake --install` lays out, and the installed program finding its
# sounds in the data folder when started from elsewhere.
add_test(NAME install_layout
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_install.sh layout
          ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
add_test(NAME install_finds_sounds
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_install.sh sounds
          ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
set_tests_properties(resources_reproducible install_layout install_finds_sounds
  PROPERTIES TIMEOUT 300)

# The .deb's control data and contents, and the unpacked program.
add_test(NAME deb_package
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_deb.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
set_tests_properties(deb_package PROPERTIES TIMEOUT 300)
