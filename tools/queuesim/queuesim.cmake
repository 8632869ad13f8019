# qs_chain: the queue's Markov chain, the figures that queuesim and the queue tests
# hold runs of the model against (stationary, and over an episode by uniformization).
# It is not part of the saver.
add_library(qs_chain STATIC ${CMAKE_CURRENT_LIST_DIR}/MarkovChain.cpp ${CMAKE_CURRENT_LIST_DIR}/Transient.cpp)
target_include_directories(qs_chain PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(qs_chain PRIVATE qs_warnings)

# qs_sim: queuesim's next-event loop of the queue with any servers and room, and its runs
# (episodes over threads, the long path's batch means), which the queue tests hold
# against the chain and against the saver's own model.
find_package(Threads REQUIRED)
add_library(qs_sim STATIC ${CMAKE_CURRENT_LIST_DIR}/ServerQueue.cpp ${CMAKE_CURRENT_LIST_DIR}/Simulation.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/Statistics.cpp)
target_include_directories(qs_sim PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(qs_sim PUBLIC qs_core Threads::Threads PRIVATE qs_warnings)

# queuesim: the queue model headless, beside the Markov chain's figures.
if(NOT WIN32)
  add_executable(queuesim ${CMAKE_CURRENT_LIST_DIR}/queuesim.cpp ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/Report.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/Plot.cpp)
  target_link_libraries(queuesim PRIVATE qs_core qs_chain qs_sim qs_warnings)

  if(BUILD_TESTING AND QS_BUILD_TESTS)
    # A strict JSON reader for the command-line test: checks that its input is one JSON
    # value per RFC 8259 and prints its scalars as path=value lines.
    add_executable(json_lines ${CMAKE_CURRENT_LIST_DIR}/json_lines.cpp)
    target_link_libraries(json_lines PRIVATE qs_warnings)
    foreach(part input json signals write progress threads sweep svg servers render)
      add_test(NAME queuesim.${part}
               COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cli_test.sh $<TARGET_FILE:queuesim> $<TARGET_FILE:json_lines> ${part})
    endforeach()
  endif()
endif()
