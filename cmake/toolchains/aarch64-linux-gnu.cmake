# 64-bit ARMv8, as the arm64-v8a phones: a plain char is unsigned.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZELTO_CROSS_TRIPLE aarch64-linux-gnu)
set(ZELTO_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)
