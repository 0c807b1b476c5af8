# Cross-compiles for 64-bit ARM Linux (aarch64, little-endian) with Debian's cross compiler
# (g++-aarch64-linux-gnu) and runs what it builds under qemu-user (qemu-aarch64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
