# What every Debian cross build shares, for the processor named in CMAKE_SYSTEM_PROCESSOR by the
# toolchain file that includes this: the cross compiler <processor>-linux-gnu-g++, the libraries
# from its sysroot and from Debian's packages for that processor, and qemu-<processor> to run what
# it builds, so that CTest and GoogleTest's test discovery work as on the host. GoogleTest is built
# from Debian's sources (package googletest) with the same compiler.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu-g++)

# Libraries that no cross package ships, such as Highway (libhwy-dev:arm64 and libhwy-dev:s390x,
# from tools/install-deps), come from Debian's packages for the processor (multiarch): their
# libraries and CMake package files in /usr/lib/<processor>-linux-gnu, their headers in
# /usr/include (the same for every processor) and /usr/include/<processor>-linux-gnu. Each of these
# directories is a search root of its own, after the sysroot: a root of / would also reach the
# host's /usr/lib, /usr/lib/cmake and /usr/local, whose libraries and packages are the host's.
set(CMAKE_LIBRARY_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
set(OSTRILO_SYSROOT /usr/${CMAKE_LIBRARY_ARCHITECTURE})
set(OSTRILO_MULTIARCH_LIB /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
set(CMAKE_FIND_ROOT_PATH ${OSTRILO_SYSROOT} ${OSTRILO_MULTIARCH_LIB} /usr/include)
# find_package looks for <name>*/ under each prefix, and so finds cmake/hwy/ from this one.
list(APPEND CMAKE_SYSTEM_PREFIX_PATH ${OSTRILO_MULTIARCH_LIB}/cmake)
list(APPEND CMAKE_SYSTEM_LIBRARY_PATH ${OSTRILO_MULTIARCH_LIB})
list(APPEND CMAKE_SYSTEM_INCLUDE_PATH /usr/include/${CMAKE_LIBRARY_ARCHITECTURE} /usr/include)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run on Debian's libraries for the processor (libc6:arm64 and the rest that
# libhwy-dev:arm64 brings), in /usr/lib/<processor>-linux-gnu beside libhwy.so.1, under that C
# library's own loader. -L / rather than the sysroot: the sysroot's loader, another build of
# glibc, would find the libc.so.6 there too and run with the two mixed.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR};-L;/)

# pkg-config reads the processor's own package files (libmpfr-dev:arm64 and the like), never the
# host's, whose paths name the host's libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${OSTRILO_MULTIARCH_LIB}/pkgconfig:/usr/share/pkgconfig)
