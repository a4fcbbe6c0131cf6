target_sources(${FUZZ_TARGET} PRIVATE
  ${CMAKE_SOURCE_DIR}/Classes/resources/ZeltoResUnzip.cpp
  ${CMAKE_SOURCE_DIR}/Classes/persistence/ZeltoUserData.cpp
  ${CMAKE_SOURCE_DIR}/tools/restool/PackArchive.cpp)
target_include_directories(${FUZZ_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tools/restool)
target_link_libraries(${FUZZ_TARGET} PRIVATE zelto_crypto zelto_settings PkgConfig::MINIZIP PkgConfig::ZLIB PkgConfig::CRYPTO)
fuzz_instrument(zelto_crypto)
