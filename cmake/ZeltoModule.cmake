# zelto_require_file(<path>): a file the build needs; its absence is a configure error.
function(zelto_require_file path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing ${path}")
  endif()
endfunction()

# zelto_require_targets(<who> <dep>...): every dependency named like a CMake target (a plain
# name or Namespace::name, not a path, flag or the platform's dl library) must exist, so a
# renamed target fails the configure instead of dropping what depends on it.
function(zelto_require_targets who)
  foreach(dep ${ARGN})
    if(dep STREQUAL "${CMAKE_DL_LIBS}" OR dep MATCHES "^-" OR dep MATCHES "/")
      continue()
    endif()
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${who}: needs target ${dep}, which does not exist")
    endif()
  endforeach()
endfunction()

# zelto_module(<name> DIRS <dir>... [DEPS <target>...] [PUBLIC_INCLUDES <dir>...])
# A static library made of every .cpp under the given folders (globbed, so adding a file
# needs no CMake edit).
function(zelto_module name)
  cmake_parse_arguments(M "" "" "DIRS;DEPS;PUBLIC_INCLUDES" ${ARGN})
  set(srcs "")
  foreach(d ${M_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${d}/*.cpp" "${d}/*.c")
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    message(FATAL_ERROR "module ${name}: no sources found under ${M_DIRS}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${M_PUBLIC_INCLUDES})
  if(M_DEPS)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  endif()
endfunction()

# zelto_test(<name> DIRS <dir>... DEPS <target>...)
# One GoogleTest executable from every .cpp under the folders, registered with CTest.
function(zelto_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "DIRS;DEPS;LABELS" ${ARGN})
  set(srcs "")
  foreach(d ${T_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${d}/*.cpp")
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    message(FATAL_ERROR "test ${name}: no sources found under ${T_DIRS}")
  endif()
  zelto_require_targets(${name} ${T_DEPS})
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  # gtest_discover_tests keeps only the first entry of a list-valued ENVIRONMENT, so the
  # environment is set by a script that CTest runs after the discovered tests are declared.
  set(env_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake")
  file(WRITE "${env_script}" "foreach(t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT \"SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ZELTO_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZELTO_BINARY_DIR=${CMAKE_BINARY_DIR}\")\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_script}")
endfunction()
