target_link_libraries(${FUZZ_TARGET} PRIVATE skeleton_core)
fuzz_instrument(skeleton_core)

# Beside the committed seeds: a nesting deeper than any stack (300 KB) and one of objects, and a
# valid skeleton padded to 1 MiB; inputs up to 1 MiB so the fuzzer grows cases that large (the
# 64 MiB cap itself is checked by the target on an input of its own).
set(_corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${FUZZ_TARGET})
string(REPEAT "[" 300000 _deep)
file(WRITE ${_corpus}/generated_deep_arrays_300k.json "{\"bones\":${_deep}")
string(REPEAT "{\"a\":" 60000 _deep)
file(WRITE ${_corpus}/generated_deep_objects.json "{\"skeleton\":${_deep}")
string(REPEAT " " 1048000 _pad)
file(WRITE ${_corpus}/generated_padded_1m.json
     "{\"skeleton\":{\"spine\":\"4.1\"},\"bones\":[{\"name\":\"root\"}]${_pad}}")
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-options/${FUZZ_TARGET} "-max_len=1048576\n")
