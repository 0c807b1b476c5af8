# Cross-compiles for 64-bit ARM Linux (aarch64, little-endian) with Debian's cross compiler
# (g++-aarch64-linux-gnu) and runs what it builds under qemu-user, so that CTest and GoogleTest's
# test discovery work as on the host. The libraries come from the cross compiler's sysroot;
# GoogleTest is built from Debian's sources (package googletest) with the same compiler.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(OSTRILO_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${OSTRILO_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L points qemu's dynamic loader at the sysroot's shared libraries (libc, libstdc++).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;${OSTRILO_SYSROOT})
