# Helpers of bench/show-bench.sh and bench/hosts-bench.sh: show_probe measures a
# running program from outside; x11_show is the X saver with its episodes on
# stderr and a choice of shared memory; bare_sleep only sleeps to the show's
# 80 Hz schedule; request_floor waits as the saver does and sends one request a
# step; x_window (from the tests) makes the plain window module mode draws into.
enable_language(C)

add_executable(show_probe ${CMAKE_CURRENT_LIST_DIR}/show_probe.cpp)
target_link_libraries(show_probe PRIVATE PkgConfig::XCB qs_warnings)

add_executable(x11_show ${CMAKE_CURRENT_LIST_DIR}/x11_show.cpp)
target_link_libraries(x11_show PRIVATE qs_x11 qs_freetype qs_warnings)

add_executable(bare_sleep ${CMAKE_CURRENT_LIST_DIR}/bare_sleep.c)

add_executable(request_floor ${CMAKE_CURRENT_LIST_DIR}/request_floor.c)
target_link_libraries(request_floor PRIVATE PkgConfig::XCB)

# The show's own work per wait and per step, on a frame buffer without a display.
add_executable(bench_show ${CMAKE_CURRENT_LIST_DIR}/bench_show.cpp)
target_link_libraries(bench_show PRIVATE qs_freetype qs_warnings benchmark::benchmark)
