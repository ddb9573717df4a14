# Cross build for 32-bit Raspberry Pi systems (Debian armhf, ARMv7 and
# later: Raspberry Pi 2 onward) with Debian's g++-arm-linux-gnueabihf; tests
# run under qemu-arm.
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CROSS_QEMU qemu-arm)
set(DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
