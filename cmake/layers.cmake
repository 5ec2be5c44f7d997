# Layering, checked by the linker. Each layer is a static library, and a
# static library links whatever it references only at the program's final
# link, where every layer is present: a call against the grain would go
# unnoticed. So each layer is also linked on its own into a shared object
# that must resolve every symbol from the layer and the dependencies it
# declares, nothing more. A layer that reaches into one it does not depend
# on fails to build here.
#
#   kolbrix_check_layer(<static library target>)
function(kolbrix_check_layer lib)
  set(check ${lib}_layer_check)
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${check}.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// The layer's own objects are the whole of this library.\n")
  endif()
  add_library(${check} SHARED ${stub})
  set_target_properties(${check} PROPERTIES
    AUTOMOC OFF
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  target_link_options(${check} PRIVATE "LINKER:--no-undefined")
endfunction()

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
