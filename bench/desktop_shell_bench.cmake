# Start-up and idle footprint of the desktop program beside headless chromium (needs a display).
if(TARGET norvale-kelvo)
    qz_add_bench(desktop_shell_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_shell_bench.cpp LIBS)
    add_dependencies(desktop_shell_bench norvale-kelvo)
    get_property(QZ_BENCH_DIST GLOBAL PROPERTY QZ_DESKTOP_DIST)
    target_compile_definitions(desktop_shell_bench PRIVATE
        "QZ_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\""
        "QZ_BENCH_DIST=\"${QZ_BENCH_DIST}\""
        "QZ_KELVO_PROGRAM=\"$<TARGET_FILE:norvale-kelvo>\"")
endif()
