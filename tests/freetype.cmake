# The Linux glyphs on the frame buffer: capitals inside their erase boxes, small
# text inside its bands, at several scales.
add_executable(glyphs_tests ${CMAKE_CURRENT_LIST_DIR}/glyphs_test.cpp)
target_link_libraries(glyphs_tests PRIVATE qs_freetype qs_warnings GTest::gtest_main)
gtest_discover_tests(glyphs_tests DISCOVERY_TIMEOUT 60)
