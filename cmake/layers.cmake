# Layering, checked by the compiler. Each target reaches headers only
# through include folders of its own, made here: its folder holds links to
# its own headers, under their paths in the source tree ("platform/timer.h"),
# and a target sees the folders of the targets it links, nothing more. An
# include against the grain finds no file and fails to compile;
# tests/test_layers.sh keeps it so.
#
#   kolbrix_headers(<target> <PUBLIC|INTERFACE> <header>...)
# with each header's path relative to the source root.
function(kolbrix_headers target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Made afresh, so a header that moved to another layer leaves no way in.
  file(REMOVE_RECURSE ${root})
  foreach(header IN LISTS ARGN)
    cmake_path(GET header PARENT_PATH folder)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
