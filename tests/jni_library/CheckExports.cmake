# Fails unless LIB's dynamic symbol table defines exactly the JNI entries and the game's entry,
# and LIB does not depend on the JVM's own libraries (an Android app has none to link).
set(want
  JNI_OnLoad
  Java_com_zeltostudio_wrapper_CreativeWrapper_onAppPaused
  Java_com_zeltostudio_wrapper_CreativeWrapper_onAppResumed
  Java_com_zeltostudio_wrapper_CreativeWrapper_onCopyFileToSDSuccess
  SDL_main)
execute_process(COMMAND nm -D --defined-only "${LIB}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIB}: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(got "")
foreach(l ${lines})
  # "<address> <type> <name>"; version suffixes (name@@VER) are not expected but are kept visible.
  if(l MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    list(APPEND got "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT got)
list(SORT want)
if(NOT got STREQUAL want)
  set(extra ${got})
  list(REMOVE_ITEM extra ${want})
  set(missing ${want})
  if(got)
    list(REMOVE_ITEM missing ${got})
  endif()
  list(LENGTH extra n_extra)
  if(n_extra GREATER 20)
    list(SUBLIST extra 0 20 extra)
    list(APPEND extra "... (${n_extra} in all)")
  endif()
  message(FATAL_ERROR "exported symbols differ\n  missing: ${missing}\n  extra: ${extra}")
endif()

execute_process(COMMAND readelf -d "${LIB}" RESULT_VARIABLE rc OUTPUT_VARIABLE dyn)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf -d failed on ${LIB}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dyn}")
foreach(n ${needed})
  if(n MATCHES "libjvm|libjava|libjawt")
    message(FATAL_ERROR "${LIB} depends on the JVM's own library: ${n}")
  endif()
endforeach()
message(STATUS "exports: ${got}")
message(STATUS "needs: ${needed}")
