# The built queuesaver end to end under Xvfb (and Xephyr for two monitors and a
# resized screen), and the Linux saver held at a chosen event of a seeded run,
# its screen against its frame buffer and against the scene drawn afresh from
# the show's state.
add_executable(x11_probe ${CMAKE_CURRENT_LIST_DIR}/e2e/x11_probe.cpp ${CMAKE_CURRENT_LIST_DIR}/e2e/SceneHold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/e2e/ProbeArgs.cpp)
target_include_directories(x11_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/e2e)
target_link_libraries(x11_probe PRIVATE qs_x11 qs_freetype qs_reference qs_warnings)

# The clean scene after a minute of the show at a faster clock, and the show's
# pace in the one run of the probes at real speed.
foreach(mode clean pace)
  add_test(NAME e2e_${mode}_scene
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/clean_scene.sh $<TARGET_FILE:x11_probe> ${mode})
  set_tests_properties(e2e_${mode}_scene PROPERTIES TIMEOUT 240 LABELS e2e)
endforeach()

# Reads a screenshot and checks the saver's static frame on it.
add_executable(frame_check ${CMAKE_CURRENT_LIST_DIR}/e2e/frame_check.cpp)
target_link_libraries(frame_check PRIVATE qs_warnings)

# The own window's end keys as the keyboard's mapping places them, on an Xvfb
# the test starts itself.
add_executable(own_window_keys_test ${CMAKE_CURRENT_LIST_DIR}/e2e/own_window_keys_test.cpp)
target_link_libraries(own_window_keys_test PRIVATE qs_x11 qs_warnings GTest::gtest_main)
gtest_discover_tests(own_window_keys_test TEST_PREFIX "e2e." DISCOVERY_TIMEOUT 60 PROPERTIES LABELS e2e TIMEOUT 60)

# A plain window for module mode, and the close request a window manager sends.
add_executable(x_window ${CMAKE_CURRENT_LIST_DIR}/e2e/x_window.cpp)
target_link_libraries(x_window PRIVATE PkgConfig::XCB qs_warnings)

foreach(script startup saver_stops single_instance server_names frame ends module monitors resize bad_starts
    stalled_server start_segments window_manners module_screens window small_screen huge_scale direct_colour)
  add_test(NAME e2e_${script}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/${script}.sh $<TARGET_FILE:queuesaver> $<TARGET_FILE:frame_check>
      $<TARGET_FILE:x_window>)
  set_tests_properties(e2e_${script} PROPERTIES TIMEOUT 180 LABELS e2e)
endforeach()

# Another user's program holding the name the claim takes in the abstract
# namespace: the saver runs all the same, with a runtime directory and without.
add_executable(hold_name ${CMAKE_CURRENT_LIST_DIR}/e2e/hold_name.cpp)
target_link_libraries(hold_name PRIVATE qs_warnings)
add_test(NAME e2e_foreign_claim
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/foreign_claim.sh $<TARGET_FILE:queuesaver> $<TARGET_FILE:hold_name>)
set_tests_properties(e2e_foreign_claim PROPERTIES TIMEOUT 180 LABELS e2e)

# The frame on displays of other depths: 16 and 15-bit true colour, 10 bits a channel,
# and 8-bit PseudoColor through allocated colours.
foreach(depth 16 15 30 8)
  add_test(NAME e2e_frame_depth${depth}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/frame.sh $<TARGET_FILE:queuesaver> $<TARGET_FILE:frame_check>)
  set_tests_properties(e2e_frame_depth${depth} PROPERTIES TIMEOUT 180 LABELS e2e ENVIRONMENT QS_E2E_DEPTH=${depth})
endforeach()

# /s under a window manager (openbox) as well as without one: it takes the focus
# from a managed window, and a key, a click and moves end it.
add_test(NAME e2e_wm_ends
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/wm_ends.sh $<TARGET_FILE:queuesaver> $<TARGET_FILE:frame_check>
    $<TARGET_FILE:x_window>)
set_tests_properties(e2e_wm_ends PROPERTIES TIMEOUT 180 LABELS e2e)

# Primary monitors to the right of and below another, and a server without
# MIT-SHM: the screen against the held frame buffer, before and after exposes.
add_test(NAME e2e_layouts
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/layouts.sh $<TARGET_FILE:x11_probe> $<TARGET_FILE:frame_check>
    $<TARGET_FILE:x_window>)
set_tests_properties(e2e_layouts PROPERTIES TIMEOUT 240 LABELS e2e)
