# Update packages and contact exports: verifying a package as it streams (against OpenSSL's bare
# BLAKE2b over the same bytes), and decoding an exported workbook (against OpenSSL's decoder).
qz_add_bench(update_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_bench.cpp LIBS qz_desktop_core)
