# Cross-building for 64-bit ARM Linux: Clang targeting aarch64-linux-gnu with Debian's cross
# binutils, C library and C++ library (GCC's own cross compiler cannot be installed beside
# gcc-multilib, which the 32-bit check needs). The tests run under the user-mode emulator,
# with the target's libraries from Debian's cross root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LRM_CROSS_TARGET aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${LRM_CROSS_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${LRM_CROSS_TARGET})
set(CMAKE_FIND_ROOT_PATH /usr/${LRM_CROSS_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${LRM_CROSS_TARGET})
