# Shared part of the cross builds for Linux with Debian's cross compilers
# (packages g++-<triplet>): the including toolchain file sets CROSS_TRIPLET,
# CMAKE_SYSTEM_PROCESSOR, CROSS_QEMU (the qemu-user program for the
# target) and DEBIAN_ARCHITECTURE (the .deb's architecture). Tests run under
# qemu-user (package qemu-user), with the target's libraries from
# /usr/<triplet>.
set(CMAKE_SYSTEM_NAME Linux)
set(CROSS_SYSROOT /usr/${CROSS_TRIPLET} CACHE PATH
  "Root of the target's headers and libraries")
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH ${CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(CROSS_QEMU_PROGRAM ${CROSS_QEMU})
if(NOT CROSS_QEMU_PROGRAM)
  set(CROSS_QEMU_PROGRAM ${CROSS_QEMU})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_QEMU_PROGRAM} -L ${CROSS_SYSROOT})
