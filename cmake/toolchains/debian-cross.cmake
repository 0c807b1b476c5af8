# What every Debian cross build shares, for the processor named in CMAKE_SYSTEM_PROCESSOR by the
# toolchain file that includes this: the cross compiler <processor>-linux-gnu-g++, the libraries
# from its sysroot, and qemu-<processor> to run what it builds, so that CTest and GoogleTest's test
# discovery work as on the host. GoogleTest is built from Debian's sources (package googletest)
# with the same compiler.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu-g++)

set(OSTRILO_SYSROOT /usr/${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${OSTRILO_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L points qemu's dynamic loader at the sysroot's shared libraries (libc, libstdc++).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR};-L;${OSTRILO_SYSROOT})
