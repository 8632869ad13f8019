# Helpers of the Wayland rows of bench/hosts-bench.sh: wayland_show is the
# Wayland saver with a seed and its episodes on stderr, the twin of x11_show;
# wl_floor maps a full-screen surface and commits one small rectangle a step
# (the Wayland floor), taking xdg-shell's interface code from the saver's
# backend library, which generates it; wl_count.so, loaded with LD_PRELOAD,
# counts the buffers a client commits.
pkg_check_modules(BENCH_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)

add_executable(wayland_show ${CMAKE_CURRENT_LIST_DIR}/wayland_show.cpp)
target_link_libraries(wayland_show PRIVATE qs_wayland qs_freetype qs_warnings)

add_executable(wl_floor ${CMAKE_CURRENT_LIST_DIR}/wl_floor.c)
target_include_directories(wl_floor PRIVATE ${PROJECT_BINARY_DIR}/src/platform/wayland/protocols)
target_link_libraries(wl_floor PRIVATE qs_wayland qs_warnings)

add_library(wl_count MODULE ${CMAKE_CURRENT_LIST_DIR}/wl_count.c)
set_target_properties(wl_count PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(wl_count PRIVATE PkgConfig::BENCH_WAYLAND qs_warnings)

# bare_cover: the least a client does to cover every output in black, beside
# which bench/wayland-start.sh puts the saver's start.
add_executable(bare_cover ${CMAKE_CURRENT_LIST_DIR}/bare_cover.cpp)
target_include_directories(bare_cover PRIVATE ${PROJECT_BINARY_DIR}/src/platform/wayland/protocols)
target_link_libraries(bare_cover PRIVATE qs_wayland qs_warnings)
