# The scene drawn afresh from the show's state, for the tests that hold a live
# frame against it (headless, and the saver probes on X and under Wine).
add_library(qs_reference STATIC ${CMAKE_CURRENT_LIST_DIR}/headless/Reference.cpp)
target_include_directories(qs_reference PUBLIC ${CMAKE_CURRENT_LIST_DIR}/headless)
target_link_libraries(qs_reference PUBLIC qs_core PRIVATE qs_warnings)
