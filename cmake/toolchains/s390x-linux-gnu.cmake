# Cross-compiles for IBM Z Linux (s390x, big-endian) with Debian's cross compiler
# (g++-s390x-linux-gnu) and runs what it builds under qemu-user, so that CTest and GoogleTest's
# test discovery work as on the host. The libraries come from the cross compiler's sysroot;
# GoogleTest is built from Debian's sources (package googletest) with the same compiler.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(OSTRILO_SYSROOT /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${OSTRILO_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L points qemu's dynamic loader at the sysroot's shared libraries (libc, libstdc++).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x;-L;${OSTRILO_SYSROOT})
