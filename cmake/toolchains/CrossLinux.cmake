# Shared part of the Linux cross toolchains: Debian's cross compilers for ZELTO_CROSS_TRIPLE and the
# libraries of its multiarch -dev packages (/usr/lib/<triple>, installed with
# dpkg --add-architecture; scripts/test-arm.sh installs them). The programs the build makes run
# under qemu-user: CTest, test discovery and the content step prefix them with the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZELTO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZELTO_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZELTO_CROSS_TRIPLE})

# pkg-config must see the target's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${ZELTO_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# Libraries and packages of the target only; programs (python3, javac, openssl) of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELTO_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

find_program(ZELTO_QEMU ${ZELTO_QEMU_NAME}-static)
if(NOT ZELTO_QEMU)
  find_program(ZELTO_QEMU ${ZELTO_QEMU_NAME})
endif()
if(NOT ZELTO_QEMU)
  message(FATAL_ERROR "cross build for ${ZELTO_CROSS_TRIPLE}: ${ZELTO_QEMU_NAME}-static not found "
                      "(install qemu-user-static; scripts/test-arm.sh does)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELTO_QEMU})
