# The Linux alert facilities (notifier, sound, tray, launcher badge, idle time) are part of
# qz_desktop_linux: what they link, and their tests against stand-in desktop services on a
# private session bus and an Xvfb display. Included from this folder's CMakeLists.txt.
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
pkg_check_modules(XSS REQUIRED IMPORTED_TARGET xscrnsaver x11)
target_link_libraries(qz_desktop_linux PRIVATE PkgConfig::CANBERRA PkgConfig::XSS)

if(QZ_BUILD_TESTS)
    set(QZ_ALERTS_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/alerts)
    add_executable(qz_desktop_linux_alerts_tests ${QZ_ALERTS_TESTS}/alerts_linux_test.cpp)
    target_link_libraries(qz_desktop_linux_alerts_tests
        PRIVATE qz_desktop_linux qz_desktop_core Qt6::Widgets Qt6::DBus GTest::gtest qz_warnings)
    set_target_properties(qz_desktop_linux_alerts_tests PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME desktop_linux_alerts
        COMMAND ${QZ_ALERTS_TESTS}/run.sh $<TARGET_FILE:qz_desktop_linux_alerts_tests>)
    set_tests_properties(desktop_linux_alerts PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
endif()
