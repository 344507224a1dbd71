# The checks of the manual page, the installed tree and the packages
# (their settings come from cmake/install.cmake, included before the tests).

find_program(KORVANE_GROFF groff)
add_test(NAME man_page_renders
  COMMAND ${CMAKE_COMMAND}
    -DCHECK=render
    -DMAN_PAGE=${KORVANE_MAN_PAGE}
    -DGROFF=${KORVANE_GROFF}
    -P ${PROJECT_SOURCE_DIR}/tests/man_page_test.cmake)
add_test(NAME man_page_usage_matches_program
  COMMAND ${CMAKE_COMMAND}
    -DCHECK=usage
    -DMAN_PAGE=${KORVANE_MAN_PAGE}
    -DGROFF=${KORVANE_GROFF}
    -DKORVANE_EXE=$<TARGET_FILE:korvane>
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DWORK_DIR=${PROJECT_BINARY_DIR}/man_page_test
    -P ${PROJECT_SOURCE_DIR}/tests/man_page_test.cmake)
# Without groff the page cannot be formatted: reported as skipped, not
# passed.
set_tests_properties(man_page_renders
  PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: groff not found")

# The installed tree and the package: a ZIP for a Windows build, else a
# Debian package.
if(WIN32)
  add_test(NAME zip_package
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DWORK_DIR=${PROJECT_BINARY_DIR}/zip_package_test
      -DCPACK=${CMAKE_CPACK_COMMAND}
      -DPACKAGE=korvane-${PROJECT_VERSION}-win64
      -DWITH_MANUAL=$<BOOL:${KORVANE_GROFF}>
      -P ${PROJECT_SOURCE_DIR}/tests/zip_package_test.cmake)
else()
  add_test(NAME install_tree
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DWORK_DIR=${PROJECT_BINARY_DIR}/install_test
      -DPREFIX=${CMAKE_INSTALL_PREFIX}
      -DBINDIR=${CMAKE_INSTALL_BINDIR}
      -DMANDIR=${CMAKE_INSTALL_MANDIR}
      -DDOCDIR=${CMAKE_INSTALL_DOCDIR}
      -DSYSTEM_INI=${KORVANE_SYSTEM_INI}
      -P ${PROJECT_SOURCE_DIR}/tests/install_test.cmake)
  set_tests_properties(install_tree PROPERTIES RESOURCE_LOCK korvane_install)

  # The Debian package, where the Debian tools are at hand.
  find_program(KORVANE_DPKG_DEB dpkg-deb)
  find_program(KORVANE_GZIP gzip)
  if(KORVANE_DPKG_DEB AND KORVANE_GZIP)
    add_test(NAME debian_package
      COMMAND ${CMAKE_COMMAND}
        -DBUILD_DIR=${PROJECT_BINARY_DIR}
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DWORK_DIR=${PROJECT_BINARY_DIR}/debian_package_test
        -DPREFIX=${CMAKE_INSTALL_PREFIX}
        -DVERSION=${PROJECT_VERSION}
        -DMANDIR=${CMAKE_INSTALL_MANDIR}
        -DDOCDIR=${CMAKE_INSTALL_DOCDIR}
        -DCPACK=${CMAKE_CPACK_COMMAND}
        -DDPKG_DEB=${KORVANE_DPKG_DEB}
        -P ${PROJECT_SOURCE_DIR}/tests/debian_package_test.cmake)
  else()
    message(STATUS "dpkg-deb or gzip not found: the Debian package is not tested")
  endif()
endif()

# The files of examples/unattended/, each checked as it is shipped.
if(NOT WIN32)
  find_program(KORVANE_SYSTEMD_ANALYZE systemd-analyze)
  find_program(KORVANE_LOGROTATE logrotate HINTS /usr/sbin /sbin)
  foreach(check hooks cron systemd logrotate)
    add_test(NAME examples_${check}
      COMMAND ${CMAKE_COMMAND}
        -DCHECK=${check}
        -DBUILD_DIR=${PROJECT_BINARY_DIR}
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DWORK_DIR=${PROJECT_BINARY_DIR}/examples_test/${check}
        -DDOCDIR=${CMAKE_INSTALL_DOCDIR}
        -DSTAND_IN=$<TARGET_FILE:child_stand_in>
        -DSYSTEMD_ANALYZE=${KORVANE_SYSTEMD_ANALYZE}
        -DLOGROTATE=${KORVANE_LOGROTATE}
        -P ${PROJECT_SOURCE_DIR}/tests/examples_test.cmake)
    # Installs of one build tree each write its install_manifest.txt.
    set_tests_properties(examples_${check} PROPERTIES
      SKIP_REGULAR_EXPRESSION "SKIPPED: " RESOURCE_LOCK korvane_install)
  endforeach()
endif()
