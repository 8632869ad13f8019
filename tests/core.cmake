# Unit tests of the portable core: start-up dispatch, the surface and its text
# form, Form1's stop handling and pacing, the scene, show loop and animation, and
# queuesim's tie to the show's first episode.
add_executable(core_tests
  ${CMAKE_CURRENT_LIST_DIR}/recording.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/surface_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form1_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_test.cpp
)
target_link_libraries(core_tests PRIVATE qs_core qs_warnings GTest::gtest_main)
target_include_directories(core_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# queuesim (built on Linux) given no rates runs the saver's first episode of its seed.
if(TARGET queuesim)
  target_sources(core_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/first_episode_test.cpp)
  target_compile_definitions(core_tests PRIVATE QS_QUEUESIM="$<TARGET_FILE:queuesim>")
  add_dependencies(core_tests queuesim)
endif()
if(CMAKE_CROSSCOMPILING)
  # Under an emulator every process start costs seconds: run the suite as one test.
  add_test(NAME core_tests COMMAND core_tests)
else()
  gtest_discover_tests(core_tests TEST_PREFIX "core." DISCOVERY_TIMEOUT 60)
endif()
