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
