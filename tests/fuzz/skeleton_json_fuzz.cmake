target_link_libraries(${FUZZ_TARGET} PRIVATE skeleton_core)
fuzz_instrument(skeleton_core)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${FUZZ_TARGET}/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz-corpus/${FUZZ_TARGET})
