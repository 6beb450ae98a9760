# The JSON record engine against Boost.JSON's DOM parser and serializer on the same bytes.
find_package(Boost 1.81 REQUIRED COMPONENTS json)
qz_add_bench(json_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_bench.cpp LIBS qz_protocol Boost::json)
target_include_directories(json_bench PRIVATE ${CMAKE_SOURCE_DIR}/components/qz-protocol/tests/support)
