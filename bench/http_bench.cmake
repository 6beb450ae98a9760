# HTTP engine throughput over loopback HTTPS, beside the curl command-line tool in the same run.
qz_add_bench(http_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_bench.cpp
    LIBS qz_client qz_client_test_support)
