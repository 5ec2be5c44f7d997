# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads:
# std::thread and Qt's thread pool need the winpthreads variant).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DCMAKE_PREFIX_PATH="$(bash scripts/windows-qt.sh)" -DQT_HOST_PATH=/usr ...
#
# scripts/windows-qt.sh builds its Qt with this same file, so Qt and the
# program share its compiler and flags.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOLBRIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KOLBRIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOLBRIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KOLBRIX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KOLBRIX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KOLBRIX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# GCC's interprocedural register allocation lets a caller trust that a callee
# it compiled leaves some registers alone; with a static Qt the linker may
# keep Qt's copy of an inline template (std::mt19937 in QRandomGenerator) for
# a call the program's copy was compiled against, and registers get
# clobbered. Every part of the program (Qt, GoogleTest, the game) is built
# without it.
set(CMAKE_C_FLAGS_INIT "-fno-ipa-ra")
set(CMAKE_CXX_FLAGS_INIT "-fno-ipa-ra")
# One .exe that needs only Windows' own DLLs (no libstdc++, libgcc or
# winpthread DLL beside it).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries and packages come from the mingw root and the prefixes given in
# CMAKE_PREFIX_PATH (the Windows Qt), never from the build machine; programs
# (moc, rcc, uic of QT_HOST_PATH) come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KOLBRIX_MINGW_TRIPLE})
if(CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
  list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests run the test programs through Wine.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(KOLBRIX_WINE NAMES wine)
  if(KOLBRIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KOLBRIX_WINE})
  endif()
endif()
