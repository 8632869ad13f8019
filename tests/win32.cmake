# Tests of the Windows program, run under Wine: the backend's unit tests, and the
# built QueueSaver.scr driven on an Xvfb display through small helper programs.

# The build needs no Wine: configuring and building the program with Wine out of
# PATH (this test needs none itself).
get_property(QS_EARLIER_TESTS DIRECTORY PROPERTY TESTS)
get_property(QS_EARLIER_TARGETS DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
add_test(NAME win32_build_without_wine
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/nowine-build-test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/nowine)
set_tests_properties(win32_build_without_wine PROPERTIES TIMEOUT 400)
# The README's size of QueueSaver.scr is this build's (win32-release builds the
# same program).
add_test(NAME win32_readme_size
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/readme_sizes.sh ${PROJECT_SOURCE_DIR}/README.md scr=$<TARGET_FILE:QueueSaver>)

# Wine is the one on PATH (or the one QS_WINE names).
find_program(QS_WINE wine NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH NO_CMAKE_SYSTEM_PATH)
if(NOT QS_WINE)
  message(STATUS "Wine not found: the Windows programs build; their tests need Wine and are left out")
  if(QS_EARLIER_TESTS)
    set_tests_properties(${QS_EARLIER_TESTS} PROPERTIES DISABLED TRUE)
  endif()
  return()
endif()
# Windows programs run under Wine here: quiet, headless, in a prefix of the build
# tree (see wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
# The suites of the other areas, made before this file was read, run there too.
foreach(target ${QS_EARLIER_TARGETS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
endforeach()

# The build tree's Wine prefixes (a headless one for the unit tests, one for the
# test display), made before any test program is built: test discovery already
# runs them under Wine.
set(QS_WINE_READY ${CMAKE_BINARY_DIR}/wineprefixes.ready)
add_custom_command(OUTPUT ${QS_WINE_READY}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/wineprefix.sh ${CMAKE_BINARY_DIR} ${QS_WINE_READY}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/win32/wineprefix.sh ${CMAKE_CURRENT_LIST_DIR}/win32/lib.sh
    ${CMAKE_CURRENT_LIST_DIR}/lib/common.sh ${CMAKE_CURRENT_LIST_DIR}/lib/wine.sh
  COMMENT "Preparing the Wine prefixes for the tests")
add_custom_target(qs_wineprefix ALL DEPENDS ${QS_WINE_READY})
add_dependencies(gtest qs_wineprefix)

add_executable(win32_tests ${CMAKE_CURRENT_LIST_DIR}/win32/win32_test.cpp)
target_link_libraries(win32_tests PRIVATE qs_win32 qs_warnings GTest::gtest_main)
# The resource tests read the built program; a Unix path is a path on Wine's drive Z:.
target_compile_definitions(win32_tests PRIVATE QS_SCR_FILE="$<TARGET_FILE:QueueSaver>")
add_dependencies(win32_tests QueueSaver)
gtest_discover_tests(win32_tests DISCOVERY_TIMEOUT 60)

# Helpers that the scripts run under Wine.
add_executable(wininfo ${CMAKE_CURRENT_LIST_DIR}/win32/wininfo.cpp)
target_link_options(wininfo PRIVATE -municode)
add_executable(ssactive ${CMAKE_CURRENT_LIST_DIR}/win32/ssactive.cpp)
add_executable(scenecheck ${CMAKE_CURRENT_LIST_DIR}/win32/scenecheck.cpp)
add_executable(monitors ${CMAKE_CURRENT_LIST_DIR}/win32/monitors.cpp)
add_executable(sessionpost ${CMAKE_CURRENT_LIST_DIR}/win32/sessionpost.cpp)
target_link_libraries(sessionpost PRIVATE wtsapi32)
# The saver built for the tests and the benchmark: it reports each episode and
# takes a seed (the product does neither).
# It can also be held at a chosen event and check its frame (see e2e/SceneHold.h).
add_executable(saverprobe ${CMAKE_CURRENT_LIST_DIR}/win32/saverprobe.cpp ${CMAKE_CURRENT_LIST_DIR}/e2e/SceneHold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/e2e/ProbeArgs.cpp)
target_include_directories(saverprobe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/e2e)
target_link_libraries(saverprobe PRIVATE qs_win32 qs_win32_resources qs_reference)
foreach(helper wininfo ssactive scenecheck monitors sessionpost saverprobe)
  target_link_libraries(${helper} PRIVATE qs_warnings)
  target_compile_definitions(${helper} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN)
  add_dependencies(${helper} qs_wineprefix)
endforeach()

# The scripts share one display, one at a time.
set(QS_SCR_TESTS preview saver stop switch password settings hidpi monitors displaychange session)
add_test(NAME win32_display_start COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/xvfb.sh start ${CMAKE_BINARY_DIR})
add_test(NAME win32_display_stop COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/xvfb.sh stop ${CMAKE_BINARY_DIR})
set_tests_properties(win32_display_start PROPERTIES FIXTURES_SETUP win32_display)
set_tests_properties(win32_display_stop PROPERTIES FIXTURES_CLEANUP win32_display)
foreach(name ${QS_SCR_TESTS})
  add_test(NAME win32_scr_${name} COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/${name}-test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(win32_scr_${name} PROPERTIES FIXTURES_REQUIRED win32_display RESOURCE_LOCK win32_display
    TIMEOUT 180)
endforeach()

# A minute of the show at 1920 x 1080, its clock at 16 times real speed, held at
# a chosen event and checked for a clean scene: each run on a display and a Wine
# prefix of its own, so it needs neither the shared display nor its lock.
foreach(dpi 96 144)
  add_test(NAME win32_scr_clean_scene_${dpi}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/clean-scene-test.sh ${CMAKE_BINARY_DIR} ${dpi})
  set_tests_properties(win32_scr_clean_scene_${dpi} PROPERTIES TIMEOUT 240)
endforeach()

# /s under openbox with Wine's windows managed (Wine's default): the saver takes
# the focus from another program's window. On a display and a prefix of its own.
add_test(NAME win32_scr_managed COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/managed-test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(win32_scr_managed PROPERTIES TIMEOUT 240)

# The primary monitor to the right of and below another: the scene, the status
# line and the clears on the primary and within it, the rest black. On displays
# and a prefix of its own.
add_test(NAME win32_scr_layouts COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/layouts-test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(win32_scr_layouts PROPERTIES TIMEOUT 240)

# The installer, under Wine in a prefix and on a display of its own. It installs
# the package a user gets, the release build's (cmake --build --preset
# win32-release --target msi), whose QueueSaver.scr is not this tree's: the two
# builds differ in the link's time stamp. So this build brings the release
# tree up to date and makes its package first. To upgrade from, a package of a
# lower version holding another QueueSaver.scr (this tree's, with a line more).
if(QS_WIXL)
  set(QS_RELEASE_BUILD ${PROJECT_SOURCE_DIR}/build/win32-release)
  add_custom_target(qs_release_msi ALL
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MAKELEVEL --unset=MFLAGS
      sh -c "test -f '${QS_RELEASE_BUILD}/CMakeCache.txt' || '${CMAKE_COMMAND}' --preset win32-release >/dev/null"
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MAKELEVEL --unset=MFLAGS
      ${CMAKE_COMMAND} --build --preset win32-release --target msi
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Bringing the release build and its package up to date"
    VERBATIM)
  set(QS_LOWER_VERSION 0.0.1)
  set(qs_lower ${CMAKE_BINARY_DIR}/msi-lower)
  add_custom_command(OUTPUT ${qs_lower}/QueueSaver.scr
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qs_lower}
    COMMAND sh -c "{ cat \"$1\" && echo 'QueueSaver.scr of a lower version'; } >\"$2\"" sh
      $<TARGET_FILE:QueueSaver> ${qs_lower}/QueueSaver.scr
    DEPENDS QueueSaver
    VERBATIM)
  qs_add_msi(qs_msi_lower ${qs_lower}/QueueSaver-${QS_LOWER_VERSION}.msi ${QS_LOWER_VERSION} ${qs_lower}/QueueSaver.scr)
  add_custom_target(qs_msi_packages ALL DEPENDS qs_release_msi qs_msi_lower)
  add_test(NAME win32_msi COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/msi-test.sh ${CMAKE_BINARY_DIR} ${QS_RELEASE_BUILD}
    ${PROJECT_VERSION} ${qs_lower}/QueueSaver-${QS_LOWER_VERSION}.msi)
  set_tests_properties(win32_msi PROPERTIES TIMEOUT 180)
else()
  message(STATUS "wixl not found: the installer's test is left out")
endif()

# Last, once the tests above are done: none of them wrote into the build's
# display prefixes, which they copy while others run.
add_test(NAME win32_prefixes_unchanged COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/prefixes-test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(win32_prefixes_unchanged PROPERTIES FIXTURES_CLEANUP win32_prefixes)
set(qs_prefix_tests win32_display_start win32_display_stop win32_scr_clean_scene_96 win32_scr_clean_scene_144
  win32_scr_managed win32_scr_layouts)
foreach(name ${QS_SCR_TESTS})
  list(APPEND qs_prefix_tests win32_scr_${name})
endforeach()
if(TARGET qs_msi_packages)
  list(APPEND qs_prefix_tests win32_msi)
endif()
set_property(TEST ${qs_prefix_tests} APPEND PROPERTY FIXTURES_REQUIRED win32_prefixes)
