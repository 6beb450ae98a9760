# Reading and writing a page of messages, beside Boost.JSON on the same bytes.
find_package(Boost 1.81 REQUIRED COMPONENTS json)
qz_add_bench(content_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/content_bench.cpp
             LIBS qz_protocol Boost::json)
