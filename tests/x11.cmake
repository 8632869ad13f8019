# The Linux program's parts below its windows: the single-instance claim and its
# hand-over across exec and the end signals, also around waits on the server
# (platform/posix), the command line (Windows switches, or its own options naming
# a window or the full screen, and -geometry), the conversion of pixels to visuals
# of any depth, and the desktop's scale read from the resource database.
add_executable(x11_tests ${CMAKE_CURRENT_LIST_DIR}/x11_single_instance_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_pixel_format_test.cpp ${CMAKE_CURRENT_LIST_DIR}/end_signals_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_desktop_scale_test.cpp)
target_link_libraries(x11_tests PRIVATE qs_x11 qs_warnings GTest::gtest_main)
gtest_discover_tests(x11_tests DISCOVERY_TIMEOUT 60)
