# 256 MiB over the relay link of two peers through the dev server's relay socket beside a plain
# TLS WebSocket echo of the same messages, and a relay transfer through the server between two
# doors ("p2p_cloud_receive") beside "upload_picked" plus "download_attachment" of the same file,
# all in one run; each side is a process of its own (skipped without node). Its own main: the
# program also serves as one side of a link (--relay-side, --echo-side).
add_executable(relay_bench ${CMAKE_CURRENT_LIST_DIR}/relay_bench.cpp)
target_link_libraries(relay_bench PRIVATE qz_client qz_client_test_support qz_warnings benchmark::benchmark)
# The client core's own socket opening, for the echo.
target_include_directories(relay_bench PRIVATE ${CMAKE_SOURCE_DIR}/components/qz-client/src)
add_dependencies(relay_bench qz-probe)
target_compile_definitions(relay_bench PRIVATE
    "QZ_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\""
    "QZ_BENCH_PROBE=\"$<TARGET_FILE:qz-probe>\"")
set_target_properties(relay_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
