# The Wayland saver on a real compositor: sway, headless, run by an unprivileged
# user; its outputs, scales, ends and idle daemon, screenshots through grim.
add_executable(wayland_probe ${CMAKE_CURRENT_LIST_DIR}/wayland/wayland_probe.cpp ${CMAKE_CURRENT_LIST_DIR}/e2e/SceneHold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/e2e/ProbeArgs.cpp)
target_include_directories(wayland_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/e2e)
target_link_libraries(wayland_probe PRIVATE qs_wayland qs_freetype qs_reference qs_warnings)

add_executable(wayland_tests ${CMAKE_CURRENT_LIST_DIR}/wayland_scale_test.cpp ${CMAKE_CURRENT_LIST_DIR}/wayland_held_keys_test.cpp)
target_link_libraries(wayland_tests PRIVATE qs_wayland qs_warnings GTest::gtest_main)
gtest_discover_tests(wayland_tests DISCOVERY_TIMEOUT 60)

# A pointer and keyboards for a compositor with none, and a watch of what the
# outputs show; their protocols' code from the descriptions beside them.
enable_language(C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
set(qs_test_protocols ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${qs_test_protocols})
# The client header and code of one protocol of tests/wayland/protocols, in the list `out`.
function(qs_test_protocol name out)
  set(xml ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wayland/protocols/${name}.xml)
  set(header ${qs_test_protocols}/${name}-client-protocol.h)
  set(code ${qs_test_protocols}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
    COMMAND ${QS_WAYLAND_SCANNER} client-header ${xml} ${header}
    COMMAND ${QS_WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  set_source_files_properties(${code} PROPERTIES COMPILE_OPTIONS "-w")
  set(${out} ${${out}} ${header} ${code} PARENT_SCOPE)
endfunction()
set(qs_input_protocols)
qs_test_protocol(wlr-virtual-pointer-unstable-v1 qs_input_protocols)
qs_test_protocol(virtual-keyboard-unstable-v1 qs_input_protocols)
add_executable(input_device ${CMAKE_CURRENT_LIST_DIR}/wayland/input_device.cpp ${qs_input_protocols})
target_include_directories(input_device PRIVATE ${qs_test_protocols})
target_link_libraries(input_device PRIVATE PkgConfig::WAYLAND_CLIENT qs_warnings)
set(qs_copy_protocols)
qs_test_protocol(wlr-screencopy-unstable-v1 qs_copy_protocols)
add_executable(cover_watch ${CMAKE_CURRENT_LIST_DIR}/wayland/cover_watch.cpp ${qs_copy_protocols})
target_include_directories(cover_watch PRIVATE ${qs_test_protocols})
target_link_libraries(cover_watch PRIVATE PkgConfig::WAYLAND_CLIENT qs_warnings)

foreach(script outputs scale ends swayidle keys starts dialogs removal)
  add_test(NAME wayland_${script}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wayland/${script}.sh $<TARGET_FILE:queuesaver>
      $<TARGET_FILE:wayland_probe> $<TARGET_FILE:frame_check> $<TARGET_FILE:input_device> $<TARGET_FILE:cover_watch>)
  set_tests_properties(wayland_${script} PROPERTIES TIMEOUT 180 LABELS wayland)
endforeach()

# The README's swayidle line for sway's config locks while the saver shows.
add_test(NAME wayland_swayidle_lock
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wayland/swayidle_lock.sh $<TARGET_FILE:queuesaver>
    ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/man/queuesaver.6.in)
set_tests_properties(wayland_swayidle_lock PROPERTIES TIMEOUT 120 LABELS wayland)
