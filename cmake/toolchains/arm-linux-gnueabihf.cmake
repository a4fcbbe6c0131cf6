# 32-bit ARMv7 with hardware floating point, as the armeabi-v7a phones: size_t and long are 32 bits,
# a plain char is unsigned.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ZELTO_CROSS_TRIPLE arm-linux-gnueabihf)
set(ZELTO_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)
# GCC's note that passing some structures changed in GCC 7.1 concerns linking with objects of
# older compilers, which this build never does.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
