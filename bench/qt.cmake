# Helpers of bench/show-bench.sh: show_probe measures a running queuesaver from
# outside; wait_idle measures what the paced wait costs on its own.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)

add_executable(show_probe ${CMAKE_CURRENT_LIST_DIR}/show_probe.cpp)
target_link_libraries(show_probe PRIVATE Qt6::Gui qs_warnings)

add_executable(wait_idle ${CMAKE_CURRENT_LIST_DIR}/wait_idle.cpp)
target_link_libraries(wait_idle PRIVATE qs_qt qs_warnings)
