target_sources(${FUZZ_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Classes/crossads/CrossAdsList.cpp)
target_link_libraries(${FUZZ_TARGET} PRIVATE rapidjson)

# Beside the committed seeds, cases too big to commit, written here: a nesting deeper than any
# stack (300 KB), a deep one just under the size limit, a valid list over the size limit, and a
# list of thousands of units.
set(_corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${FUZZ_TARGET})
string(REPEAT "[" 300000 _deep)
file(WRITE ${_corpus}/generated_deep_300k.json "{\"ads\":[${_deep}")
string(REPEAT "[" 250000 _deep)
file(WRITE ${_corpus}/generated_deep_under_limit.json "{\"ads\":[${_deep}")
string(REPEAT " " 300000 _pad)
file(WRITE ${_corpus}/generated_oversized.json
     "{\"ads\":[{\"id_unit\":1,\"name_unit\":\"exit_ads_en\",\"url_image\":\"https://cdn.example/a.png\"}]${_pad}}")
set(_units "")
foreach(i RANGE 1 2000)
  string(APPEND _units "{\"id_unit\":${i},\"name_unit\":\"u${i}\"},")
endforeach()
file(WRITE ${_corpus}/generated_many_units.json "{\"ads\":[${_units}{\"id_unit\":0}]}")

# Inputs up to 1 MiB, so the fuzzer reaches the size limit and deep nestings (run-all.sh passes
# the flags in fuzz-options/<target>).
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-options/${FUZZ_TARGET} "-max_len=1048576\n")
