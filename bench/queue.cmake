# The queue model's event cycle: events per second on one core.
add_executable(bench_model ${CMAKE_CURRENT_LIST_DIR}/bench_model.cpp)
target_link_libraries(bench_model PRIVATE qs_core qs_warnings benchmark::benchmark)
