# A 256 MiB file up ("upload_picked") and down ("download_attachment" to "completed") through the
# desktop core against the dev server on loopback, beside the curl command-line tool against the
# same server in the same run (skipped without node).
qz_add_bench(files_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_bench.cpp
             LIBS qz_desktop_door qz_desktop_core qz_client_test_support)
target_include_directories(files_bench PRIVATE ${CMAKE_SOURCE_DIR}/apps/desktop/native/tests)
