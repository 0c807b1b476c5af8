# Cross-compiles for IBM Z Linux (s390x, big-endian) with Debian's cross compiler
# (g++-s390x-linux-gnu) and runs what it builds under qemu-user (qemu-s390x).
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
