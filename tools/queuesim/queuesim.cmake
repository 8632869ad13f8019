# qs_chain: the queue's Markov chain, the figures that queuesim and the queue tests
# hold runs of the model against. It is not part of the saver.
add_library(qs_chain STATIC ${CMAKE_CURRENT_LIST_DIR}/MarkovChain.cpp)
target_include_directories(qs_chain PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(qs_chain PRIVATE qs_warnings)

# queuesim: the queue model headless, beside the Markov chain's figures.
if(NOT WIN32)
  find_package(CLI11 CONFIG REQUIRED)
  add_executable(queuesim ${CMAKE_CURRENT_LIST_DIR}/queuesim.cpp)
  target_link_libraries(queuesim PRIVATE qs_core qs_chain qs_warnings CLI11::CLI11)

  if(BUILD_TESTING AND QS_BUILD_TESTS)
    add_test(NAME queuesim.cli
             COMMAND ${CMAKE_COMMAND} -DQUEUESIM=$<TARGET_FILE:queuesim> -P ${CMAKE_CURRENT_LIST_DIR}/cli_test.cmake)
  endif()
endif()
