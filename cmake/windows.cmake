# The Windows game: what the executable carries (its manifest, icon and
# version, compiled by windres) and what ships, the zip that plays from any
# folder and the setup program (NSIS). Included by the top-level file once
# the program is defined, ahead of the tests.
#
# kolbrix-ico, which packs the desktop icons into the program's .ico, is a
# generator like the others (cmake/generators.cmake): a cross build takes the
# build machine's from KOLBRIX_HOST_TOOLS. A native build makes it only when
# asked (`--target kolbrix-ico`), for a cross build to use.
set(kolbrix_windows_dir ${PROJECT_SOURCE_DIR}/packaging/windows)

kolbrix_generator(kolbrix-ico ${kolbrix_windows_dir}/ico_main.cpp)
if(TARGET kolbrix-ico)
  target_link_libraries(kolbrix-ico PRIVATE Qt6::Gui)
  if(NOT WIN32)
    set_target_properties(kolbrix-ico PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()

if(NOT WIN32)
  return()
endif()

# --- The executable's own resources ---------------------------------------
set(kolbrix_win_dir ${CMAKE_BINARY_DIR}/windows)
set(KOLBRIX_ICO ${kolbrix_win_dir}/kolbrix.ico)
# The desktop icons at every size they are drawn at.
set(kolbrix_ico_sources)
foreach(size IN LISTS KOLBRIX_ICON_SIZES)
  list(APPEND kolbrix_ico_sources ${KOLBRIX_ICONS_DIR}/${size}x${size}/apps/kolbrix.png)
endforeach()
add_custom_command(
  OUTPUT ${KOLBRIX_ICO}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          ${kolbrix-ico_run} ${KOLBRIX_ICO} ${kolbrix_ico_sources}
  DEPENDS ${kolbrix_ico_sources} ${kolbrix-ico_depends}
  COMMENT "Packing the icons into kolbrix.ico"
  VERBATIM)
add_custom_target(kolbrix_ico DEPENDS ${KOLBRIX_ICO})
add_dependencies(kolbrix_ico kolbrix_icons)

string(REPLACE "." "," KOLBRIX_VERSION_COMMAS "${PROJECT_VERSION}.0")
set(KOLBRIX_VERSION_QUAD "${PROJECT_VERSION}.0")
set(KOLBRIX_MANIFEST ${kolbrix_win_dir}/kolbrix.manifest)
configure_file(${kolbrix_windows_dir}/kolbrix.manifest ${KOLBRIX_MANIFEST} @ONLY)
configure_file(${kolbrix_windows_dir}/kolbrix.rc.in ${kolbrix_win_dir}/kolbrix.rc @ONLY)
# The manifest alone, for the Windows test tools.
file(CONFIGURE OUTPUT ${kolbrix_win_dir}/manifest.rc CONTENT
  "1 24 \"${KOLBRIX_MANIFEST}\"\n" @ONLY)
target_sources(kolbrix PRIVATE ${kolbrix_win_dir}/kolbrix.rc)
# Shipped without its symbol table, a third of its size (the static Qt's).
target_link_options(kolbrix PRIVATE $<$<NOT:$<CONFIG:Debug,RelWithDebInfo>>:-s>)
# (Source properties belong to the folder of the target that builds them.)
set_source_files_properties(${kolbrix_win_dir}/kolbrix.rc TARGET_DIRECTORY kolbrix PROPERTIES
  OBJECT_DEPENDS "${KOLBRIX_ICO};${KOLBRIX_MANIFEST}")
add_dependencies(kolbrix kolbrix_ico)

# --- What ships --------------------------------------------------------------
# One folder, the game and its two sounds beside it (where it looks for
# them) and the licence, zipped as it is and installed as it is.
set(kolbrix_stage_name kolbrix-${PROJECT_VERSION})
set(kolbrix_stage ${kolbrix_win_dir}/stage/${kolbrix_stage_name})
# The program as the player gets it, in the zip and the setup.
set(KOLBRIX_SHIPPED_EXE ${kolbrix_stage}/kolbrix.exe)
set(KOLBRIX_ZIP ${CMAKE_BINARY_DIR}/kolbrix-${PROJECT_VERSION}-win64.zip)
set(KOLBRIX_SETUP ${CMAKE_BINARY_DIR}/kolbrix-${PROJECT_VERSION}-setup.exe)
# The licence with Windows' line ends, for Notepad.
# (The licence holds no @NAME@ for configure_file to replace.)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${kolbrix_win_dir}/LICENSE.txt @ONLY
  NEWLINE_STYLE CRLF)

# Every file of the zip bears one time, the last change of the sources as
# git tells it (SOURCE_DATE_EPOCH when set): the same sources, the same zip.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(kolbrix_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  set(kolbrix_epoch "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE kolbrix_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT kolbrix_epoch)
    set(kolbrix_epoch 0)
  endif()
endif()

# The time as the zip takes it, a date in UTC.
set(kolbrix_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${kolbrix_epoch})
string(TIMESTAMP kolbrix_zip_time "%Y-%m-%d %H:%M:%S" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${kolbrix_saved_epoch}")
add_custom_command(
  OUTPUT ${KOLBRIX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${kolbrix_win_dir}/stage
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kolbrix_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${KOLBRIX_SOUND_FILES}
          ${kolbrix_win_dir}/LICENSE.txt ${kolbrix_stage}
  # The player's copy without the debugging symbols the build keeps.
  COMMAND ${CMAKE_STRIP} --strip-all -o ${KOLBRIX_SHIPPED_EXE} $<TARGET_FILE:kolbrix>
  COMMAND ${CMAKE_COMMAND} -E chdir ${kolbrix_win_dir}/stage
          ${CMAKE_COMMAND} -E tar cf ${KOLBRIX_ZIP} --format=zip "--mtime=${kolbrix_zip_time}"
          ${kolbrix_stage_name}/kolbrix.exe ${kolbrix_stage_name}/${KOLBRIX_SPIN_SOUND}
          ${kolbrix_stage_name}/${KOLBRIX_WIN_SOUND} ${kolbrix_stage_name}/LICENSE.txt
  DEPENDS kolbrix kolbrix_sounds ${kolbrix_win_dir}/LICENSE.txt
  COMMENT "Zipping ${kolbrix_stage_name}"
  VERBATIM)

find_program(KOLBRIX_MAKENSIS makensis)
if(NOT KOLBRIX_MAKENSIS)
  message(FATAL_ERROR "makensis not found: apt-get install nsis")
endif()
add_custom_command(
  OUTPUT ${KOLBRIX_SETUP}
  COMMAND ${KOLBRIX_MAKENSIS} -V2 -INPUTCHARSET UTF8
          -DVERSION=${PROJECT_VERSION} -DVERSION_QUAD=${KOLBRIX_VERSION_QUAD}
          -DSTAGE=${kolbrix_stage} -DICON=${KOLBRIX_ICO}
          -DLICENSE=${kolbrix_win_dir}/LICENSE.txt -DOUTFILE=${KOLBRIX_SETUP}
          ${kolbrix_windows_dir}/kolbrix.nsi
  DEPENDS ${KOLBRIX_ZIP} ${kolbrix_windows_dir}/kolbrix.nsi ${KOLBRIX_ICO}
  COMMENT "Making the setup program"
  VERBATIM)
add_custom_target(kolbrix_shipping ALL DEPENDS ${KOLBRIX_ZIP} ${KOLBRIX_SETUP})
