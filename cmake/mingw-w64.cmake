# Cross build for 64-bit Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64). Programs are linked statically and tests run under
# Wine (package wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# Debian's names; another distribution's can be given at the first configure
# (-DMINGW_PREFIX=..., -DMINGW_SYSROOT=...).
set(MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING
  "Prefix of the MinGW-w64 tools' names")
set(MINGW_THREAD_MODEL_SUFFIX -posix CACHE STRING
  "Suffix of the compilers with the thread model the tests need")
set(MINGW_SYSROOT /usr/${MINGW_PREFIX} CACHE PATH
  "Root of the MinGW-w64 headers and libraries")
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc${MINGW_THREAD_MODEL_SUFFIX})
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++${MINGW_THREAD_MODEL_SUFFIX})
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH ${MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
