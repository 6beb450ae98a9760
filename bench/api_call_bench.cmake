# The generic REST call's answer normalisation (read into document form, written back) against
# Boost.JSON's parse and serialize of the same 4 MiB answer.
find_package(Boost 1.81 REQUIRED COMPONENTS json)
qz_add_bench(api_call_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/api_call_bench.cpp LIBS qz_client Boost::json)
