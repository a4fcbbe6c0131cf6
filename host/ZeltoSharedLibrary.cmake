# zelto_game_shared: the game's shared library as the Android app loads it, libmain.so (the
# name SDL's Android activity loads by default). It holds the whole game, the engine and the
# JNI back end; the back end is linked whole (nothing in the game refers to JNI_OnLoad or the
# host callbacks, so a plain archive link would drop them). The version script
# host/android/exports.map exports JNI_OnLoad, the three CreativeWrapper callbacks and
# SDL_main, and hides every other symbol, those of the static archives included (not
# --exclude-libs: it would hide the exports of the JNI archive too). The SDL
# libraries, libcurl, SQLite and the rest are linked as shared libraries that ship beside it
# (host/README.md).
set(_zsl_exports "${CMAKE_CURRENT_SOURCE_DIR}/android/exports.map")
add_library(zelto_game_shared SHARED "${CMAKE_CURRENT_SOURCE_DIR}/android/GameMain.cpp")
set_target_properties(zelto_game_shared PROPERTIES
  OUTPUT_NAME main
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS "${_zsl_exports}")
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.24)
  set(_zsl_jni "$<LINK_LIBRARY:WHOLE_ARCHIVE,host_jni>")
else()
  set(_zsl_jni -Wl,--whole-archive host_jni -Wl,--no-whole-archive)
endif()
target_link_libraries(zelto_game_shared PRIVATE ${_zsl_jni} game engine_audio engine_network)
target_link_options(zelto_game_shared PRIVATE
  "LINKER:--version-script=${_zsl_exports}"
  "LINKER:--no-undefined")
