# queuesim: the queue model headless, beside the Markov chain's figures.
if(NOT WIN32)
  find_package(CLI11 CONFIG REQUIRED)
  add_executable(queuesim ${CMAKE_CURRENT_LIST_DIR}/queuesim.cpp)
  target_link_libraries(queuesim PRIVATE qs_core qs_warnings CLI11::CLI11)

  if(BUILD_TESTING AND QS_BUILD_TESTS)
    add_test(NAME queuesim.cli
             COMMAND ${CMAKE_COMMAND} -DQUEUESIM=$<TARGET_FILE:queuesim> -P ${CMAKE_CURRENT_LIST_DIR}/cli_test.cmake)
  endif()
endif()
