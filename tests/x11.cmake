# The Linux program's parts below its windows: the single-instance claim and its
# hand-over across exec and the end signals around waits on the server
# (platform/posix), the module switches that name a window instead of the full
# screen, and the conversion of pixels to visuals of any depth.
add_executable(x11_tests ${CMAKE_CURRENT_LIST_DIR}/x11_single_instance_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_end_signals_test.cpp ${CMAKE_CURRENT_LIST_DIR}/x11_pixel_format_test.cpp)
target_link_libraries(x11_tests PRIVATE qs_x11 qs_warnings GTest::gtest_main)
gtest_discover_tests(x11_tests DISCOVERY_TIMEOUT 60)
