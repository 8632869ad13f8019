# Installing: cmake --install into a temporary prefix and the .deb's contents, lintian
# on the .deb, --help and --version of the installed program, the README's steps for
# XScreenSaver, and the installed module run by the real XScreenSaver daemon and by
# MATE's screen saver under Xvfb.
if(NOT WIN32 AND TARGET queuesaver AND TARGET queuesim)
  add_test(NAME install.files
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install/install.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  set_tests_properties(install.files PROPERTIES TIMEOUT 180 LABELS install)
  add_test(NAME install.commandline
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install/commandline.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(install.commandline PROPERTIES TIMEOUT 120 LABELS install)
  add_test(NAME install.readme COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install/readme.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(install.readme PROPERTIES TIMEOUT 180 LABELS "install;e2e")
  add_test(NAME install.lintian COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install/lintian.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install.lintian PROPERTIES TIMEOUT 300 LABELS install)

  if(TARGET frame_check)
    add_test(NAME install.xscreensaver
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install/xscreensaver.sh ${CMAKE_BINARY_DIR} $<TARGET_FILE:frame_check>)
    set_tests_properties(install.xscreensaver PROPERTIES TIMEOUT 120 LABELS "install;e2e")
    # The same on a 16-bit display, where the daemon's window is 16-bit too.
    add_test(NAME install.xscreensaver_depth16
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install/xscreensaver.sh ${CMAKE_BINARY_DIR} $<TARGET_FILE:frame_check> 16)
    set_tests_properties(install.xscreensaver_depth16 PROPERTIES TIMEOUT 120 LABELS "install;e2e")
    add_test(NAME install.mate
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install/mate.sh ${CMAKE_BINARY_DIR} $<TARGET_FILE:frame_check>)
    set_tests_properties(install.mate PROPERTIES TIMEOUT 120 LABELS "install;e2e" SKIP_RETURN_CODE 77)
  endif()
endif()
