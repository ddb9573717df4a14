# Cross build for 64-bit Raspberry Pi systems (Debian arm64) with Debian's
# g++-aarch64-linux-gnu; tests run under qemu-aarch64.
set(CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CROSS_QEMU qemu-aarch64)
set(DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
