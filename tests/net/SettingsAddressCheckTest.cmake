# Runs the configure-time check of the service addresses on a table of settings files:
#     cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -P SettingsAddressCheckTest.cmake
# Each case takes the development settings, turns every address into an https one, sets one
# address to the case's value, and runs the check as a release file would be checked.
cmake_minimum_required(VERSION 3.20)
set(check "${SOURCE_DIR}/cmake/ZeltoSettingsCheck.cmake")
file(READ "${SOURCE_DIR}/settings/development.cmake" dev)
string(REGEX REPLACE "\"http://127\\.0\\.0\\.1:[0-9]+" "\"https://svc.example.com" release "${dev}")

# value of ZELTO_FEEDBACK_SERVICE_URL ; accepted (1) or refused (0)
set(cases
  "https://feedback.example.com|1"
  "https://feedback.example.com:8443/api|1"
  "https://[2001:db8::1]/x|1"
  "https://10.0.0.2|1"
  "http://feedback.example.com|0"
  "http://127.0.0.1:18082|0"
  "HTTP://feedback.example.com|0"
  "https://|0"
  "https://user:pass@feedback.example.com|0"
  "https://feedback.example.com/a b|0"
  "ftp://feedback.example.com|0"
  "feedback.example.com|0"
  "|0")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures 0)
set(i 0)
foreach(c ${cases})
  string(REGEX REPLACE "\\|[01]$" "" value "${c}")
  string(REGEX REPLACE "^.*\\|" "" accepted "${c}")
  string(REGEX REPLACE "set\\(ZELTO_FEEDBACK_SERVICE_URL +\"[^\"]*\"\\)" "set(ZELTO_FEEDBACK_SERVICE_URL \"${value}\")"
         text "${release}")
  set(file "${WORK_DIR}/release_${i}.cmake")
  file(WRITE "${file}" "${text}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DZELTO_SETTINGS_FILE=${file} -P "${check}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    set(got 1)
  else()
    set(got 0)
  endif()
  if(NOT got EQUAL accepted)
    message(SEND_ERROR "release address '${value}': expected accepted=${accepted}, got ${got}\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT accepted AND NOT err MATCHES "ZELTO_FEEDBACK_SERVICE_URL (must be an https:// address|is not set)")
    message(SEND_ERROR "release address '${value}': refused without naming the variable\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
  math(EXPR i "${i} + 1")
endforeach()

# The repository's development file passes (loopback http is allowed there only).
execute_process(COMMAND "${CMAKE_COMMAND}" -DZELTO_SETTINGS_FILE=${SOURCE_DIR}/settings/development.cmake -P "${check}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(SEND_ERROR "the development settings were refused\n${err}")
  math(EXPR failures "${failures} + 1")
endif()
# The same loopback addresses in any other file are refused.
file(WRITE "${WORK_DIR}/copy_of_development.cmake" "${dev}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DZELTO_SETTINGS_FILE=${WORK_DIR}/copy_of_development.cmake -P "${check}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(SEND_ERROR "a copy of the development settings passed as a release file")
  math(EXPR failures "${failures} + 1")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} settings address case(s) failed")
endif()
message(STATUS "settings address check: all cases passed")
