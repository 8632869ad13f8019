# The Linux program: the Qt dialog and message under the offscreen platform, the
# single-instance claim and the module switches, and the built queuesaver end to
# end under Xvfb (and Xephyr for two monitors and a resized screen).
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_executable(qt_tests
  ${CMAKE_CURRENT_LIST_DIR}/qt_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_widgets_test.cpp
)
target_link_libraries(qt_tests PRIVATE qs_qt qs_warnings GTest::gtest)
gtest_discover_tests(qt_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

add_executable(x11_tests ${CMAKE_CURRENT_LIST_DIR}/x11_single_instance_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_pixel_format_test.cpp)
target_link_libraries(x11_tests PRIVATE qs_x11 qs_warnings GTest::gtest_main)
gtest_discover_tests(x11_tests DISCOVERY_TIMEOUT 60)

# Reads a screenshot and checks the saver's static frame on it.
add_executable(frame_check ${CMAKE_CURRENT_LIST_DIR}/e2e/frame_check.cpp)
target_link_libraries(frame_check PRIVATE qs_warnings)

# A plain window for module mode, and the close request a window manager sends.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_ONLY REQUIRED IMPORTED_TARGET xcb)
add_executable(x_window ${CMAKE_CURRENT_LIST_DIR}/e2e/x_window.cpp)
target_link_libraries(x_window PRIVATE PkgConfig::XCB_ONLY qs_warnings)

foreach(script startup saver_stops single_instance frame ends module monitors resize bad_starts stalled_server
    window_manners module_screens window small_screen)
  add_test(NAME e2e_${script}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/${script}.sh $<TARGET_FILE:queuesaver> $<TARGET_FILE:frame_check>
      $<TARGET_FILE:x_window>)
  set_tests_properties(e2e_${script} PROPERTIES TIMEOUT 180 LABELS e2e)
endforeach()

# The frame on displays of other depths: 16 and 15-bit true colour, 10 bits a channel,
# and 8-bit PseudoColor through allocated colours.
foreach(depth 16 15 30 8)
  add_test(NAME e2e_frame_depth${depth}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/frame.sh $<TARGET_FILE:queuesaver> $<TARGET_FILE:frame_check>)
  set_tests_properties(e2e_frame_depth${depth} PROPERTIES TIMEOUT 180 LABELS e2e ENVIRONMENT QS_E2E_DEPTH=${depth})
endforeach()
