# res_extract_bench: a small driver over the game's extraction and decryption code, run by
# extract_bench.sh against Info-ZIP's unzip and the openssl tool.
add_library(res_bench_code STATIC
  ${CMAKE_SOURCE_DIR}/Classes/resources/ZeltoResUnzip.cpp
  ${CMAKE_SOURCE_DIR}/Classes/resources/EncryptManager.cpp
  ${CMAKE_SOURCE_DIR}/Classes/resources/FileUtilsEncrypt.cpp
  ${CMAKE_SOURCE_DIR}/Classes/resources/FileUtilsNoEncrypt.cpp
  ${CMAKE_SOURCE_DIR}/Classes/persistence/ZeltoUserData.cpp)
target_include_directories(res_bench_code PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(res_bench_code PUBLIC zelto_crypto zelto_settings engine_base
  PkgConfig::MINIZIP PkgConfig::ZLIB PkgConfig::CRYPTO Threads::Threads)
set(res_extract_bench_DEPS res_bench_code)
