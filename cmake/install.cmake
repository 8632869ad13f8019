# Installing the Linux programs, and the .deb that installs the same files under /usr:
#
#   bin/queuesaver                          the saver; it links no Qt
#   libexec/queuesaver/queuesaver-settings  its settings dialog and password message
#                                           (Qt), which bin/queuesaver execs for /c and /a
#   libexec/xscreensaver/queuesaver         the same program where XScreenSaver and the
#                                           lockers that take its modules look for it
#                                           (a relative link to bin/queuesaver)
#   share/xscreensaver/config/queuesaver.xml  its entry in XScreenSaver's settings dialog
#   bin/queuesim                            the queue model headless
#
#   cmake --install build/linux --prefix ~/.local
#   cpack --config build/linux/CPackConfig.cmake -B build/linux/packages
include(GNUInstallDirs)

if(TARGET queuesaver)
  install(TARGETS queuesaver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Found from bin/queuesaver by the same relative path (see platform/x11).
  install(TARGETS queuesaver-settings RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/queuesaver)

  # One program in two places: the module directory holds a link to bin/, relative
  # so that it holds under any prefix, DESTDIR or package staging directory.
  set(qs_module_dir ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${qs_module_dir}")
    message(FATAL_ERROR "install: CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_LIBEXECDIR must be relative to the prefix")
  endif()
  file(RELATIVE_PATH qs_module_link "/${qs_module_dir}" "/${CMAKE_INSTALL_BINDIR}/queuesaver")
  install(CODE "
    set(qs_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${qs_module_dir}\")
    message(STATUS \"Installing: \${qs_dir}/queuesaver -> ${qs_module_link}\")
    file(MAKE_DIRECTORY \"\${qs_dir}\")
    file(REMOVE \"\${qs_dir}/queuesaver\")
    file(CREATE_LINK \"${qs_module_link}\" \"\${qs_dir}/queuesaver\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qs_dir}/queuesaver\")
  ")

  install(FILES ${PROJECT_SOURCE_DIR}/xscreensaver/queuesaver.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
endif()

if(TARGET queuesim)
  install(TARGETS queuesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME queuesaver)
set(CPACK_PACKAGE_VENDOR "Queue Saver")
set(CPACK_PACKAGE_CONTACT "Queue Saver developers <dev@queuesaver.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver animating a two-server queue")
set(CPACK_PACKAGE_DESCRIPTION
  "Queue Saver animates a live simulation of a two-server queue with room for 17\n"
  "customers: letters walk in to the servers or to their place in the queue and\n"
  "walk out after service, a status line shows the simulated time, E[L], W and\n"
  "E[W], and a step graph traces the number in system.\n"
  "\n"
  "It runs full screen on its own (queuesaver /s) or as a module of XScreenSaver\n"
  "and of the lockers that take its modules, such as xsecurelock. The package\n"
  "also holds queuesim, which runs the queue model headless beside the figures of\n"
  "its Markov chain.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock")
include(CPack)
