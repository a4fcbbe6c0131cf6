# Checks the web service addresses of a build settings file when the build is configured.
#
# A release settings file (any file but the repository's settings/development.cmake) may name
# only https:// addresses. The development file may also use plain http:// to a loopback host
# (127.0.0.1, localhost, [::1]), where only test servers listen. Either way an address has a
# host, no user name or password, and no spaces.
#
# Included from settings/CMakeLists.txt after the settings file, or run on its own to check a
# file without configuring:
#     cmake -DZELTO_SETTINGS_FILE=/path/to/release.cmake -P cmake/ZeltoSettingsCheck.cmake
# Messages name the variable, never its value.

set(ZELTO_SERVICE_ADDRESS_VARS ZELTO_CONTENT_SERVICE_URL ZELTO_FEEDBACK_SERVICE_URL ZELTO_CROSSPROMO_SERVICE_URL
    ZELTO_STORE_WEB_URL ZELTO_MERCH_STORE_URL)
# Addresses a settings file may leave out; when set they follow the same rules.
set(ZELTO_OPTIONAL_SERVICE_ADDRESS_VARS ZELTO_BRAND_PAGE_URL ZELTO_MORE_APPS_EXIT_URL)

# Sets <out> to TRUE when <file> is the repository's development settings file.
function(zelto_is_development_settings file out)
  get_filename_component(dev "${CMAKE_CURRENT_LIST_DIR}/../settings/development.cmake" REALPATH)
  get_filename_component(given "${file}" REALPATH)
  if(given STREQUAL dev)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(zelto_check_service_addresses settings_file)
  zelto_is_development_settings("${settings_file}" dev)
  set(host "([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:]+\\])")
  set(rest "(:[0-9]+)?([/?#][^ \t\r\n]*)?$")
  set(vars ${ZELTO_SERVICE_ADDRESS_VARS})
  foreach(v ${ZELTO_OPTIONAL_SERVICE_ADDRESS_VARS})
    if(DEFINED ${v} AND NOT "${${v}}" STREQUAL "")
      list(APPEND vars ${v})
    endif()
  endforeach()
  foreach(v ${vars})
    if(NOT DEFINED ${v} OR "${${v}}" STREQUAL "")
      message(FATAL_ERROR "build settings: ${v} is not set")
    endif()
    set(url "${${v}}")
    if(url MATCHES "^https://${host}${rest}")
      continue()
    endif()
    if(dev AND url MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\])${rest}")
      continue()
    endif()
    if(dev)
      message(FATAL_ERROR "build settings: ${v} must be an https:// address or plain http:// to a loopback host")
    else()
      message(FATAL_ERROR "build settings: ${v} must be an https:// address (release settings file ${settings_file})")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT EXISTS "${ZELTO_SETTINGS_FILE}")
    message(FATAL_ERROR "ZELTO_SETTINGS_FILE does not name an existing file: ${ZELTO_SETTINGS_FILE}")
  endif()
  include("${ZELTO_SETTINGS_FILE}")
  zelto_check_service_addresses("${ZELTO_SETTINGS_FILE}")
  message(STATUS "build settings: service addresses of ${ZELTO_SETTINGS_FILE} are acceptable")
endif()
