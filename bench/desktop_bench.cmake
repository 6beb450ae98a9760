# The desktop command surface: name lookup over the 60 commands, and whole round trips of a
# call line through the bridge wire, the router and the dispatcher to the answer line.
qz_add_bench(desktop_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_bench.cpp
             LIBS qz_desktop_door qz_desktop_core)
target_include_directories(desktop_bench PRIVATE ${CMAKE_SOURCE_DIR}/apps/desktop/native/tests)
