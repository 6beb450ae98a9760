# The session: a "login" call to its SessionInfo answer against the dev server on loopback
# (skipped without node), and Session::start restoring an offers file of 1,000 entries.
qz_add_bench(session_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_bench.cpp
             LIBS qz_desktop_door qz_desktop_core qz_client_test_support)
target_include_directories(session_bench PRIVATE ${CMAKE_SOURCE_DIR}/apps/desktop/native/tests)
