target_link_libraries(${FUZZ_TARGET} PRIVATE skeleton_core)
fuzz_instrument(skeleton_core)
