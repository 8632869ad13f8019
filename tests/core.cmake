# Unit tests of the portable core: start-up dispatch, the surface and its text
# form, Form1's stop handling and pacing, the scene, show loop and animation.
add_executable(core_tests
  ${CMAKE_CURRENT_LIST_DIR}/recording.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/surface_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form1_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_test.cpp
)
target_link_libraries(core_tests PRIVATE qs_core qs_warnings GTest::gtest_main)
target_include_directories(core_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
if(CMAKE_CROSSCOMPILING)
  # Under an emulator every process start costs seconds: run the suite as one test.
  add_test(NAME core_tests COMMAND core_tests)
else()
  gtest_discover_tests(core_tests TEST_PREFIX "core." DISCOVERY_TIMEOUT 60)
endif()
