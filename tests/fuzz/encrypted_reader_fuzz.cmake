target_link_libraries(${FUZZ_TARGET} PRIVATE zelto_crypto zelto_settings PkgConfig::CRYPTO PkgConfig::ZLIB)
fuzz_instrument(zelto_crypto)
