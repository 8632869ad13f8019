# The Wayland saver on a real compositor: sway, headless, run by an unprivileged
# user; its outputs, scales, ends and idle daemon, screenshots through grim.
add_executable(wayland_probe ${CMAKE_CURRENT_LIST_DIR}/wayland/wayland_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/e2e/SceneHold.cpp)
target_include_directories(wayland_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/e2e)
target_link_libraries(wayland_probe PRIVATE qs_wayland qs_freetype qs_reference qs_warnings)

foreach(script outputs scale ends swayidle)
  add_test(NAME wayland_${script}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wayland/${script}.sh $<TARGET_FILE:queuesaver>
      $<TARGET_FILE:wayland_probe> $<TARGET_FILE:frame_check>)
  set_tests_properties(wayland_${script} PROPERTIES TIMEOUT 180 LABELS wayland)
endforeach()
