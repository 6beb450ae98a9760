# Shared compile settings and helpers for every target of the project.

add_library(qz_warnings INTERFACE)
target_compile_options(qz_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(QZ_WERROR)
    target_compile_options(qz_warnings INTERFACE -Werror)
endif()

# qz_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; every test case becomes its own CTest test, except those
# EXCLUDE names (a gtest filter pattern), which a CTest test of their own runs in the set-up
# they need.
function(qz_add_test name)
    cmake_parse_arguments(ARG "" "EXCLUDE" "SOURCES;LIBS" ${ARGN})
    set(filter)
    if(ARG_EXCLUDE)
        set(filter TEST_FILTER "-${ARG_EXCLUDE}")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qz_warnings GTest::gmock GTest::gtest_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES ENVIRONMENT "QZ_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
        DISCOVERY_TIMEOUT 60 ${filter})
endfunction()

# qz_add_fuzz(<name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target (the `fuzz` preset builds everything with clang-14 and ASan).
function(qz_add_fuzz name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
