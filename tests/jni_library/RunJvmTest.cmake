# Runs SharedLibraryTest in a fresh JVM with JNI checking on and checks its exit status and the
# library's log: JNI_OnLoad ran, the host's pause, resume and screenshot reports took effect in
# that order, nothing was called off the game thread, and the JVM saw no JNI misuse.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data" "${WORK}/assets")
get_filename_component(libdir "${LIB}" DIRECTORY)
set(env_cmd ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
if(PRELOAD)
  list(APPEND env_cmd "LD_PRELOAD=${PRELOAD}" "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:use_sigaltstack=0")
endif()
execute_process(
  COMMAND ${env_cmd} "${JAVA}" -Xcheck:jni -Xmx256m "-Djava.library.path=${libdir}" -cp "${CLASSES}"
          com.zeltostudio.test.SharedLibraryTest main "${LAUNCHER}" SDL_main
          --headless --frames 150 --data "${WORK}/data" --assets "${WORK}/assets"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 150)
set(all "${out}\n${err}")
file(WRITE "${WORK}/output.txt" "${all}")
set(problems "")
if(NOT rc EQUAL 0)
  list(APPEND problems "exit status ${rc}")
endif()
string(FIND "${out}" "SharedLibraryTest: all checks passed" at)
if(at EQUAL -1)
  list(APPEND problems "the Java checks did not all pass")
endif()
# The library logs to standard error, in this order.
set(last -1)
foreach(line
    "ZELTOLOG | host: JNI host installed"
    "main: zeltoLibraryStart"
    "ZELTOLOG | host: paused by the host"
    "ZELTOLOG | host: resumed by the host"
    "ZELTOLOG | Screenshot Captured: /sdcard/Pictures/shot 1.png"
    "ZELTOLOG | Screenshot Captured: \n")
  string(FIND "${err}" "${line}" at)
  if(at EQUAL -1)
    list(APPEND problems "missing line: ${line}")
  elseif(at LESS last)
    list(APPEND problems "out of order: ${line}")
  else()
    set(last ${at})
  endif()
endforeach()
foreach(bad "off the game thread" "WARNING in native method" "FATAL ERROR in native method" "ERROR: AddressSanitizer"
            "runtime error:")
  string(FIND "${all}" "${bad}" at)
  if(NOT at EQUAL -1)
    list(APPEND problems "unexpected: ${bad}")
  endif()
endforeach()
if(problems)
  string(REPLACE ";" "\n  " p "${problems}")
  message(FATAL_ERROR "SharedLibraryTest failed:\n  ${p}\n--- output (${WORK}/output.txt) ---\n${all}")
endif()
message(STATUS "${out}")
