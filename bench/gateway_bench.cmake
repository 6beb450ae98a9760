# Decoding "message_create" frames with the tag first and with the payload first, beside
# Boost.JSON's parse of the same texts.
find_package(Boost 1.81 REQUIRED COMPONENTS json)
qz_add_bench(gateway_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gateway_bench.cpp
             LIBS qz_protocol Boost::json)
