# Sealing and opening beside raw AES-256-GCM of the same sizes, so the figure reads as a ratio.
# libcrypto comes with qz_protocol.
qz_add_bench(transport_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/transport_bench.cpp
    LIBS qz_protocol)
