target_sources(${FUZZ_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/Classes/crossads/CrossAdsList.cpp)
target_link_libraries(${FUZZ_TARGET} PRIVATE rapidjson)
