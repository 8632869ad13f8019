# Queue model: scripted-draw cases, invariants over random runs, the Markov chain,
# and long runs against the chain.
foreach(name IN ITEMS queue_model_test queue_invariants_test queue_chain_test queue_validation_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE qs_core qs_warnings GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endforeach()
