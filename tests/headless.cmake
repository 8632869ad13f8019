# The headless runner: the real show on the frame buffer with the Linux glyphs and
# a virtual clock. headless_show writes frames of a seeded run as images; the
# clean-scene test runs a minute of the show in a moment and checks every frame.
add_library(qs_headless STATIC ${CMAKE_CURRENT_LIST_DIR}/headless/HeadlessShow.cpp)
target_link_libraries(qs_headless PUBLIC qs_reference qs_freetype PRIVATE qs_warnings)

add_executable(headless_show ${CMAKE_CURRENT_LIST_DIR}/headless/main.cpp)
target_link_libraries(headless_show PRIVATE qs_headless qs_warnings)

add_executable(headless_tests ${CMAKE_CURRENT_LIST_DIR}/headless/clean_scene_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless/scaled_scene_test.cpp)
target_link_libraries(headless_tests PRIVATE qs_headless qs_warnings GTest::gtest_main)
gtest_discover_tests(headless_tests DISCOVERY_TIMEOUT 60)

add_test(NAME headless_show_frames
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/headless/frames.sh $<TARGET_FILE:headless_show>)
