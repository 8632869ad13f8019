# The Wayland saver on a real compositor: sway, headless, run by an unprivileged
# user; its outputs, scales, ends and idle daemon, screenshots through grim.
add_executable(wayland_probe ${CMAKE_CURRENT_LIST_DIR}/wayland/wayland_probe.cpp ${CMAKE_CURRENT_LIST_DIR}/e2e/SceneHold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/e2e/ProbeArgs.cpp)
target_include_directories(wayland_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/e2e)
target_link_libraries(wayland_probe PRIVATE qs_wayland qs_freetype qs_reference qs_warnings)

add_executable(wayland_tests ${CMAKE_CURRENT_LIST_DIR}/wayland_scale_test.cpp)
target_link_libraries(wayland_tests PRIVATE qs_wayland qs_warnings GTest::gtest_main)
gtest_discover_tests(wayland_tests DISCOVERY_TIMEOUT 60)

# A pointer device for a compositor with none; its protocol's code from the
# description beside it.
enable_language(C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
set(qs_vp_xml ${CMAKE_CURRENT_LIST_DIR}/wayland/protocols/wlr-virtual-pointer-unstable-v1.xml)
set(qs_vp_dir ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${qs_vp_dir})
add_custom_command(OUTPUT ${qs_vp_dir}/wlr-virtual-pointer-unstable-v1-client-protocol.h
    ${qs_vp_dir}/wlr-virtual-pointer-unstable-v1-protocol.c
  COMMAND ${QS_WAYLAND_SCANNER} client-header ${qs_vp_xml} ${qs_vp_dir}/wlr-virtual-pointer-unstable-v1-client-protocol.h
  COMMAND ${QS_WAYLAND_SCANNER} private-code ${qs_vp_xml} ${qs_vp_dir}/wlr-virtual-pointer-unstable-v1-protocol.c
  DEPENDS ${qs_vp_xml} VERBATIM)
set_source_files_properties(${qs_vp_dir}/wlr-virtual-pointer-unstable-v1-protocol.c PROPERTIES COMPILE_OPTIONS "-w")
add_executable(pointer_device ${CMAKE_CURRENT_LIST_DIR}/wayland/pointer_device.cpp
  ${qs_vp_dir}/wlr-virtual-pointer-unstable-v1-client-protocol.h ${qs_vp_dir}/wlr-virtual-pointer-unstable-v1-protocol.c)
target_include_directories(pointer_device PRIVATE ${qs_vp_dir})
target_link_libraries(pointer_device PRIVATE PkgConfig::WAYLAND_CLIENT qs_warnings)

foreach(script outputs scale ends swayidle)
  add_test(NAME wayland_${script}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wayland/${script}.sh $<TARGET_FILE:queuesaver>
      $<TARGET_FILE:wayland_probe> $<TARGET_FILE:frame_check> $<TARGET_FILE:pointer_device>)
  set_tests_properties(wayland_${script} PROPERTIES TIMEOUT 180 LABELS wayland)
endforeach()

# The README's swayidle line for sway's config locks while the saver shows.
add_test(NAME wayland_swayidle_lock
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wayland/swayidle_lock.sh $<TARGET_FILE:queuesaver>
    ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/man/queuesaver.6.in)
set_tests_properties(wayland_swayidle_lock PROPERTIES TIMEOUT 120 LABELS wayland)
