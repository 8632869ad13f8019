# The queue model's event cycle: events per second on one core.
add_executable(bench_model ${CMAKE_CURRENT_LIST_DIR}/bench_model.cpp)
target_link_libraries(bench_model PRIVATE qs_core qs_warnings benchmark::benchmark)

# queue_loop: queuesim's queue as a plain C next-event loop, the floor its speed is held
# against (bench/queuesim-vs-c.sh runs the two side by side on one core).
enable_language(C)
add_executable(queue_loop ${CMAKE_CURRENT_LIST_DIR}/queue_loop.c)
target_link_libraries(queue_loop PRIVATE m qs_warnings)
