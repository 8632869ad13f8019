# The Linux saver end to end on a real X display: held at a chosen event of a
# seeded run, its screen against its frame buffer and against the scene drawn
# afresh from the show's state.
add_executable(x11_probe ${CMAKE_CURRENT_LIST_DIR}/e2e/x11_probe.cpp ${CMAKE_CURRENT_LIST_DIR}/e2e/SceneHold.cpp)
target_include_directories(x11_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/e2e)
target_link_libraries(x11_probe PRIVATE qs_x11 qs_freetype qs_reference qs_warnings)

add_test(NAME e2e_clean_scene
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/clean_scene.sh $<TARGET_FILE:x11_probe>)
set_tests_properties(e2e_clean_scene PROPERTIES TIMEOUT 240 LABELS e2e)

# /s under a window manager (openbox) as well as without one: it takes the focus
# from a managed window, and a key, a click and moves end it.
add_test(NAME e2e_wm_ends
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/wm_ends.sh $<TARGET_FILE:queuesaver> $<TARGET_FILE:frame_check>
    $<TARGET_FILE:x_window>)
set_tests_properties(e2e_wm_ends PROPERTIES TIMEOUT 180 LABELS e2e)

# Primary monitors to the right of and below another, and a server without
# MIT-SHM: the screen against the held frame buffer, before and after exposes.
add_test(NAME e2e_layouts
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/layouts.sh $<TARGET_FILE:x11_probe> $<TARGET_FILE:frame_check>
    $<TARGET_FILE:x_window>)
set_tests_properties(e2e_layouts PROPERTIES TIMEOUT 240 LABELS e2e)
