# The Linux alert facilities (notifier, sound, tray, launcher badge, idle time): what they link,
# and their tests against stand-in desktop services on a private session bus and an Xvfb
# display. They are part of qz_desktop_linux where that library exists; otherwise they form a
# library of their own so they can be built and tested alone.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets DBus)
find_package(PkgConfig REQUIRED)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET GLOBAL libcanberra)
pkg_check_modules(XSS REQUIRED IMPORTED_TARGET GLOBAL xscrnsaver x11)

set(QZ_ALERTS_LINUX_DIR ${CMAKE_CURRENT_LIST_DIR})
if(TARGET qz_desktop_linux)
    target_link_libraries(qz_desktop_linux PRIVATE PkgConfig::CANBERRA PkgConfig::XSS)
    set(QZ_ALERTS_LINUX qz_desktop_linux)
else()
    add_library(qz_desktop_linux_alerts STATIC
        ${QZ_ALERTS_LINUX_DIR}/notifier.cpp ${QZ_ALERTS_LINUX_DIR}/sound.cpp
        ${QZ_ALERTS_LINUX_DIR}/tray.cpp ${QZ_ALERTS_LINUX_DIR}/badge.cpp
        ${QZ_ALERTS_LINUX_DIR}/idle.cpp ${QZ_ALERTS_LINUX_DIR}/alerts_facilities.cpp)
    set_target_properties(qz_desktop_linux_alerts PROPERTIES AUTOMOC ON)
    target_link_libraries(qz_desktop_linux_alerts
        PUBLIC qz_desktop_core Qt6::Widgets Qt6::DBus
        PRIVATE PkgConfig::CANBERRA PkgConfig::XSS qz_warnings)
    set(QZ_ALERTS_LINUX qz_desktop_linux_alerts)
endif()

if(QZ_BUILD_TESTS)
    set(QZ_ALERTS_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/linux)
    add_executable(qz_desktop_linux_alerts_tests ${QZ_ALERTS_TESTS}/alerts_linux_test.cpp)
    target_link_libraries(qz_desktop_linux_alerts_tests
        PRIVATE ${QZ_ALERTS_LINUX} qz_desktop_core Qt6::Widgets Qt6::DBus GTest::gtest qz_warnings)
    set_target_properties(qz_desktop_linux_alerts_tests PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME desktop_linux_alerts
        COMMAND ${QZ_ALERTS_TESTS}/run.sh $<TARGET_FILE:qz_desktop_linux_alerts_tests>)
    set_tests_properties(desktop_linux_alerts PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
endif()
