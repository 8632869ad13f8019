# The Windows installer QueueSaver-VERSION.msi, from packaging/QueueSaver.wxs and
# the built QueueSaver.scr, made by msitools' wixl (Debian's wixl package), so it
# needs neither Windows nor Wine:
#
#   cmake --preset win32-release && cmake --build --preset win32-release --target msi
#
# The package is not part of the default build.
find_program(QS_WIXL wixl)

# The same for every version of the package, forever: Windows Installer knows a
# newer package of the same program by it.
set(QS_MSI_UPGRADE_CODE 6F0C2B1E-4D7A-4E55-9C1B-2A8E5B3D7F41)

# qs_add_msi(<target> <output .msi> <version> <QueueSaver.scr> [<what makes it>...])
# adds <target>, which makes the package of that version holding that file. Each
# version has a product code of its own, derived from the upgrade code and the
# version, so a package of the same version built again is the same product.
function(qs_add_msi target output version scr)
  set(wxs ${PROJECT_SOURCE_DIR}/packaging/QueueSaver.wxs)
  set(icon ${PROJECT_SOURCE_DIR}/src/platform/win32/QueueSaver.ico)
  if(NOT QS_WIXL)
    add_custom_target(${target}
      COMMAND ${CMAKE_COMMAND} -E echo "${target}: wixl not found; install Debian's wixl (scripts/setup.sh --tests)"
      COMMAND ${CMAKE_COMMAND} -E false
      VERBATIM)
    return()
  endif()
  string(UUID product_code NAMESPACE ${QS_MSI_UPGRADE_CODE} NAME "Queue Saver ${version}" TYPE SHA1 UPPER)
  # wixl takes the files' paths relative to the .wxs's folder.
  get_filename_component(wxs_dir ${wxs} DIRECTORY)
  file(RELATIVE_PATH scr_rel ${wxs_dir} ${scr})
  file(RELATIVE_PATH icon_rel ${wxs_dir} ${icon})
  add_custom_command(OUTPUT ${output}
    COMMAND ${QS_WIXL} --arch x86 -D Version=${version} -D ProductCode=${product_code}
      -D UpgradeCode=${QS_MSI_UPGRADE_CODE} -D ScrFile=${scr_rel} -D IconFile=${icon_rel} -o ${output} ${wxs}
    DEPENDS ${wxs} ${icon} ${scr} ${ARGN}
    WORKING_DIRECTORY ${wxs_dir}
    COMMENT "Making the Windows installer ${output}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${output})
endfunction()

get_target_property(qs_scr_dir QueueSaver RUNTIME_OUTPUT_DIRECTORY)
qs_add_msi(msi ${CMAKE_BINARY_DIR}/QueueSaver-${PROJECT_VERSION}.msi ${PROJECT_VERSION} ${qs_scr_dir}/QueueSaver.scr
  QueueSaver)
