# Helpers of bench/wayland-bench.sh: wayland_show is the Wayland saver with a seed
# and its episodes on stderr, the twin of x11_show.
add_executable(wayland_show ${CMAKE_CURRENT_LIST_DIR}/wayland_show.cpp)
target_link_libraries(wayland_show PRIVATE qs_wayland qs_freetype qs_warnings)
