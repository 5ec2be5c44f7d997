# A cross build cannot run the generators it builds for its target: given
# the folder of a native build's generators (its tools/ folder, where they
# all land), it runs those instead and builds none of its own.
set(KOLBRIX_HOST_TOOLS "" CACHE PATH
  "Folder of the generators built for the build machine (kolbrix-art, kolbrix-sounds, kolbrix-odds, kolbrix-faces), for a cross build")

# kolbrix_generator(NAME SOURCES...): the generator NAME, built here as a
# build tool into the build's tools/ folder, out of the program's; or, with
# KOLBRIX_HOST_TOOLS, the build machine's one from there. Sets NAME_program
# to the program, NAME_run to the command that runs it (under the emulator
# of a cross build without host tools) and NAME_depends to what a rule
# running it depends on.
function(kolbrix_generator name)
  if(KOLBRIX_HOST_TOOLS)
    set(program ${KOLBRIX_HOST_TOOLS}/${name})
    if(CMAKE_HOST_WIN32)
      string(APPEND program .exe)
    endif()
    if(NOT EXISTS ${program})
      message(FATAL_ERROR "KOLBRIX_HOST_TOOLS: no ${program}; build the target ${name} "
                          "natively first")
    endif()
    set(${name}_program ${program} PARENT_SCOPE)
    set(${name}_run ${program} PARENT_SCOPE)
    set(${name}_depends ${program} PARENT_SCOPE)
    return()
  endif()
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "A cross build cannot run ${name}: set KOLBRIX_HOST_TOOLS to the "
                        "tools/ folder of a native build, or CMAKE_CROSSCOMPILING_EMULATOR")
  endif()
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES
    AUTOMOC OFF
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
  set(${name}_program $<TARGET_FILE:${name}> PARENT_SCOPE)
  set(${name}_run ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}> PARENT_SCOPE)
  set(${name}_depends ${name} PARENT_SCOPE)
endfunction()
