# The Android build of libmain.so for one ABI (ANDROID_ABI: arm64-v8a or armeabi-v7a), with the
# NDK's own toolchain file. The NDK is found from ANDROID_NDK_HOME, ANDROID_NDK_ROOT or
# ANDROID_NDK (cache or environment); without one the configure stops here and says so.
# host/README.md ("Building the Android package") gives the whole build.
set(_zn_ndk "")
foreach(v ANDROID_NDK_HOME ANDROID_NDK_ROOT ANDROID_NDK)
  if(NOT _zn_ndk AND DEFINED ${v} AND NOT "${${v}}" STREQUAL "")
    set(_zn_ndk "${${v}}")
  elseif(NOT _zn_ndk AND DEFINED ENV{${v}} AND NOT "$ENV{${v}}" STREQUAL "")
    set(_zn_ndk "$ENV{${v}}")
  endif()
endforeach()
if(NOT _zn_ndk)
  message(FATAL_ERROR
    "Android build: no Android NDK. Set ANDROID_NDK_HOME (or ANDROID_NDK_ROOT) to an NDK r25 or "
    "later, e.g. ANDROID_NDK_HOME=$HOME/Android/Sdk/ndk/26.3.11579264 cmake --preset android-arm64-v8a. "
    "Nothing was configured; see host/README.md, \"Building the Android package\".")
endif()
set(_zn_file "${_zn_ndk}/build/cmake/android.toolchain.cmake")
if(NOT EXISTS "${_zn_file}")
  message(FATAL_ERROR "Android build: ${_zn_ndk} is no Android NDK (no build/cmake/android.toolchain.cmake)")
endif()
# Passed on to the compiler checks' own configure runs, which read this file again.
set(ANDROID_NDK_HOME "${_zn_ndk}" CACHE PATH "The Android NDK" FORCE)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ANDROID_NDK_HOME ANDROID_ABI ANDROID_PLATFORM ANDROID_STL)
if(NOT ANDROID_STL)
  set(ANDROID_STL c++_shared) # the SDL libraries are C++ too: one shared C++ runtime for all
endif()
include("${_zn_file}")
