# Installing the Linux programs, and the .deb that installs the same files under /usr:
#
#   bin/queuesaver                          the saver; it links no Qt
#   libexec/queuesaver/queuesaver-settings  its settings dialog and password message
#                                           (Qt), which bin/queuesaver execs for /c and /a
#   libexec/xscreensaver/queuesaver         the same program where XScreenSaver and the
#                                           lockers that take its modules look for it
#                                           (a relative link to bin/queuesaver)
#   share/xscreensaver/config/queuesaver.xml  its entry in XScreenSaver's settings dialog
#   share/applications/screensavers/queuesaver.desktop
#                                           its entry for MATE's screen saver, naming
#                                           the module by its path under the prefix
#   bin/queuesim                            the queue model headless
#   share/man/man6/queuesaver.6.gz, share/man/man1/queuesim.1.gz
#   share/doc/queuesaver/copyright, changelog.Debian.gz
#   share/lintian/overrides/queuesaver      the one lintian tag that does not apply
#
# Every installed program loses its .comment section (the compilers' names); with
# --strip (and in the .deb) it loses its symbols and debug information too.
#
#   cmake --install build/linux --prefix ~/.local --strip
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

  # The desktop entry names the module by its absolute path, which is known only
  # when installing (cmake --install --prefix, or the package's /usr).
  set(qs_desktop_dir ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
  install(CODE "
    set(qs_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${qs_desktop_dir}\")
    set(QS_MODULE \"\${CMAKE_INSTALL_PREFIX}/${qs_module_dir}/queuesaver\")
    message(STATUS \"Installing: \${qs_dir}/queuesaver.desktop\")
    configure_file(\"${PROJECT_SOURCE_DIR}/xscreensaver/queuesaver.desktop.in\" \"\${qs_dir}/queuesaver.desktop\" @ONLY)
    file(CHMOD \"\${qs_dir}/queuesaver.desktop\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qs_dir}/queuesaver.desktop\")
  ")
endif()

if(TARGET queuesim)
  install(TARGETS queuesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# No installed program keeps the compilers' .comment section, as Debian's own
# packages keep none.
set(qs_programs)
foreach(qs_target queuesaver queuesim)
  if(TARGET ${qs_target})
    list(APPEND qs_programs ${CMAKE_INSTALL_BINDIR}/${qs_target})
  endif()
endforeach()
if(TARGET queuesaver-settings)
  list(APPEND qs_programs ${CMAKE_INSTALL_LIBEXECDIR}/queuesaver/queuesaver-settings)
endif()
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "install: objcopy is needed to install the programs")
endif()
install(CODE "
  foreach(qs_program ${qs_programs})
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${qs_program}\"
                    RESULT_VARIABLE qs_result)
    if(NOT qs_result EQUAL 0)
      message(FATAL_ERROR \"objcopy failed on \${qs_program}\")
    endif()
  endforeach()
")

# The manual pages, with the project's version, compressed as Debian installs them
# (gzip -9n: no name or time stamp, so the same page gives the same file).
find_program(QS_GZIP gzip REQUIRED)
set(qs_man_pages queuesaver.6 queuesim.1)
set(qs_man_outputs)
foreach(qs_page ${qs_man_pages})
  configure_file(${PROJECT_SOURCE_DIR}/man/${qs_page}.in ${CMAKE_BINARY_DIR}/man/${qs_page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${qs_page}.gz
    COMMAND ${QS_GZIP} -9nf -k ${qs_page}
    DEPENDS ${CMAKE_BINARY_DIR}/man/${qs_page}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
    COMMENT "Compressing the manual page ${qs_page}")
  list(APPEND qs_man_outputs ${CMAKE_BINARY_DIR}/man/${qs_page}.gz)
  string(REGEX REPLACE ".*\\." "" qs_section ${qs_page})
  install(FILES ${CMAKE_BINARY_DIR}/man/${qs_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${qs_section})
endforeach()
add_custom_target(qs_man_pages ALL DEPENDS ${qs_man_outputs})

# The package's copyright and changelog, in the places and forms Debian's policy
# gives them.
set(qs_deb_release 1)
set(QS_DEB_VERSION ${PROJECT_VERSION}-${qs_deb_release})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND ${QS_GZIP} -9nf -k changelog.Debian
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
  COMMENT "Compressing the package's changelog")
add_custom_target(qs_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/queuesaver)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME queuesaver)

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
  "It runs full screen on its own (queuesaver /s) or as a module of XScreenSaver,\n"
  "of MATE's screen saver and of the lockers that take XScreenSaver's modules,\n"
  "such as xsecurelock. The package also holds queuesim, which runs the queue\n"
  "model headless beside the figures of its Markov chain.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${qs_deb_release})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The settings dialog and the password message are Qt's: on X (Xwayland too)
# Qt's own xcb plugin shows them, but on a session with only a Wayland compositor
# they need Qt's Wayland plugin, which lies in a package of its own. Recommended,
# not required: the saver itself links no Qt, and on X the dialog works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver | xsecurelock")
include(CPack)
