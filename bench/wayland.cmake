# Helpers of bench/wayland-bench.sh: wayland_show is the Wayland saver with a seed
# and its episodes on stderr, the twin of x11_show.
add_executable(wayland_show ${CMAKE_CURRENT_LIST_DIR}/wayland_show.cpp)
target_link_libraries(wayland_show PRIVATE qs_wayland qs_freetype qs_warnings)

# bare_cover: the least a client does to cover every output in black, beside
# which bench/wayland-start.sh puts the saver's start.
add_executable(bare_cover ${CMAKE_CURRENT_LIST_DIR}/bare_cover.cpp)
target_include_directories(bare_cover PRIVATE ${PROJECT_BINARY_DIR}/src/platform/wayland/protocols)
target_link_libraries(bare_cover PRIVATE qs_wayland qs_warnings)
