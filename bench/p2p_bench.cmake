# Peer-to-peer transfers: the data channel alone (our WebRTC stack beside headless chromium's,
# two peers on loopback), then a file end to end between two headless doors on the dev server,
# directly and through its relay, with both doors' peak memory. QZ_BENCH_P2P_MIB shrinks the
# 256 MiB for a quick check.
qz_add_bench(p2p_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/p2p_bench.cpp LIBS qz_client qz_client_test_support)
target_compile_definitions(p2p_bench PRIVATE QZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           QZ_BENCH_PROBE="$<TARGET_FILE:qz-probe>")
add_dependencies(p2p_bench qz-probe)
