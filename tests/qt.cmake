# The settings dialog and the password message (Qt) under the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_executable(qt_tests
  ${CMAKE_CURRENT_LIST_DIR}/qt_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_widgets_test.cpp
)
target_link_libraries(qt_tests PRIVATE qs_qt qs_warnings GTest::gtest)
gtest_discover_tests(qt_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
