# Queue model: scripted-draw cases, invariants over random runs against a shadow
# queue, the Markov chain's stationary solution, long runs against the chain, and
# queuesim's queue of any servers and room against the saver's model and its chain.
add_executable(queue_tests
  ${CMAKE_CURRENT_LIST_DIR}/queue_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/queue_invariants_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/queue_chain_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/queue_validation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/queue_servers_test.cpp
)
target_link_libraries(queue_tests PRIVATE qs_core qs_chain qs_sim qs_warnings GTest::gtest_main)
if(CMAKE_CROSSCOMPILING)
  # Under an emulator every process start costs seconds: run the suite as one test.
  add_test(NAME queue_tests COMMAND queue_tests)
else()
  gtest_discover_tests(queue_tests TEST_PREFIX "queue." DISCOVERY_TIMEOUT 60)
endif()
