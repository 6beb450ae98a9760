# One "build_info" round trip through the real program's page bridge (over DevTools, under the
# display) beside the same call through the headless door.
if(TARGET norvale-kelvo)
    qz_add_bench(bridge_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge_bench.cpp
                 LIBS qz_protocol qz_client_test_support)
    add_dependencies(bridge_bench norvale-kelvo qz-probe)
    target_compile_definitions(bridge_bench PRIVATE
        "QZ_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\""
        "QZ_KELVO_PROGRAM=\"$<TARGET_FILE:norvale-kelvo>\""
        "QZ_BENCH_PROBE=\"$<TARGET_FILE:qz-probe>\"")
endif()
