# The game's APK-format package, ${CMAKE_BINARY_DIR}/lorvik-botanza.apk (target `apk`, part of the
# default build): the desktop program plays from it with --package. Debian's aapt makes it the
# way Android's packager does: the compiled AndroidManifest.xml, the packaged assets under
# assets/ with pictures, sounds and the resource archive (.app) stored uncompressed and the rest
# deflated, and the game's shared library, stored, under lib/<abi>/. zipalign then puts every
# stored entry on a 4-byte boundary and the library on a page (what Android needs to map it in
# place). The package is not signed: it is read here, never installed.
if(NOT ZELTO_BUILD_CONTENT)
  return()
endif()
find_program(ZELTO_AAPT aapt)
find_program(ZELTO_ZIPALIGN zipalign)
find_file(ZELTO_ANDROID_FRAMEWORK framework-res.apk PATHS /usr/share/android-framework-res NO_DEFAULT_PATH)
if(NOT ZELTO_AAPT OR NOT ZELTO_ZIPALIGN OR NOT ZELTO_ANDROID_FRAMEWORK)
  message(FATAL_ERROR "The game's package needs aapt, zipalign and android-framework-res's framework-res.apk "
                      "(found: '${ZELTO_AAPT}', '${ZELTO_ZIPALIGN}', '${ZELTO_ANDROID_FRAMEWORK}'); "
                      "scripts/install-deps.sh installs them")
endif()

# Android's name for the processor the library is built for.
if(ANDROID_ABI)
  set(ZELTO_PACKAGE_ABI ${ANDROID_ABI})
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ZELTO_PACKAGE_ABI x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ZELTO_PACKAGE_ABI arm64-v8a)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(ZELTO_PACKAGE_ABI armeabi-v7a)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
  set(ZELTO_PACKAGE_ABI x86)
else()
  message(FATAL_ERROR "No Android ABI for the processor ${CMAKE_SYSTEM_PROCESSOR}")
endif()

set(ZELTO_PACKAGE_ABI ${ZELTO_PACKAGE_ABI} CACHE INTERNAL "the ABI folder of the package's lib/")
set(ZELTO_PACKAGE ${CMAKE_BINARY_DIR}/lorvik-botanza.apk CACHE INTERNAL "the game's package")
set(_zp_dir ${CMAKE_BINARY_DIR}/package)
set(_zp_manifest ${CMAKE_SOURCE_DIR}/app/android/AndroidManifest.xml)
math(EXPR _zp_version_code "${PROJECT_VERSION_MAJOR} * 10000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH}")
set(_zp_lib_steps "")
set(_zp_lib_deps "")
if(TARGET zelto_game_shared)
  set(_zp_lib_steps
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_zp_dir}/native/lib/${ZELTO_PACKAGE_ABI}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zelto_game_shared> ${_zp_dir}/native/lib/${ZELTO_PACKAGE_ABI}/)
  set(_zp_lib_deps zelto_game_shared $<TARGET_FILE:zelto_game_shared>)
endif()
add_custom_command(OUTPUT ${ZELTO_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_zp_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_zp_dir}/native
  ${_zp_lib_steps}
  # -0 adds extensions to aapt's own list of files it stores (pictures and sounds among them).
  COMMAND ${ZELTO_AAPT} package -f -M ${_zp_manifest} -I ${ZELTO_ANDROID_FRAMEWORK}
          --version-code ${_zp_version_code} --version-name ${PROJECT_VERSION}
          -0 app -0 so -A ${CMAKE_BINARY_DIR}/assets -F ${_zp_dir}/unaligned.apk ${_zp_dir}/native
  COMMAND ${ZELTO_ZIPALIGN} -f -p 4 ${_zp_dir}/unaligned.apk ${ZELTO_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_zp_dir}
  DEPENDS content ${CMAKE_BINARY_DIR}/content/pack.stamp ${_zp_manifest} ${_zp_lib_deps}
  COMMENT "Packaging the game into ${ZELTO_PACKAGE}"
  VERBATIM)
add_custom_target(apk ALL DEPENDS ${ZELTO_PACKAGE})
