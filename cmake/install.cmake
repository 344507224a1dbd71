# Installation and the Debian package (their tests: tests/install_tests.cmake).
#
#   cmake --install build [--prefix DIR]     (DESTDIR is honoured)
#   cpack --config build/CPackConfig.cmake -G DEB
#
# installs or packages:
#   bin/korvane
#   share/man/man1/korvane.1               (korvane.1.gz in the package)
#   share/doc/korvane/README.md            installing and setting up a board
#   share/doc/korvane/korvane.ini.sample   a configuration with every key
#   share/doc/korvane/copyright            the copyright and licence note
#   share/doc/korvane/examples/            the example board, with its script
#                                          try executable, and unattended/:
#                                          post-toss hooks (executable), a
#                                          cron line, systemd units and a
#                                          logrotate stanza
#
# The program looks for its system-wide korvane.ini in /etc when built for
# the prefix /usr, else in etc under the prefix it was configured with. So
# the prefix is chosen when configuring (-DCMAKE_INSTALL_PREFIX=/usr for a
# package); "--prefix" at install time moves the files but not that place.
include(GNUInstallDirs)

set(KORVANE_PACKAGE_MAINTAINER "Korvane maintainers <korvane@example.org>"
  CACHE STRING "Maintainer named in the Debian package (Name <address>)")
# Korvane is released under the MIT licence (LICENSE at the top).
set(KORVANE_COPYRIGHT "2026 The Korvane authors")
set(KORVANE_LICENSE "MIT")

# A Windows build is packaged as a ZIP instead (install_windows.cmake).
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/install_windows.cmake)
else()

# --- Installed files --------------------------------------------------------

install(TARGETS korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page names the paths of the configured prefix in its FILES
# section: where the system-wide korvane.ini is looked for (as the program
# works it out, see Host::SystemConfigDirectory) and where the documentation
# goes.
string(REGEX REPLACE "/+$" "" korvane_prefix "${CMAKE_INSTALL_PREFIX}")
if(korvane_prefix STREQUAL "" OR korvane_prefix STREQUAL "/usr")
  set(KORVANE_SYSTEM_INI "/etc/korvane.ini")
else()
  set(KORVANE_SYSTEM_INI "${korvane_prefix}/etc/korvane.ini")
endif()
set(KORVANE_FULL_DOCDIR "${CMAKE_INSTALL_FULL_DOCDIR}")
set(KORVANE_MAN_PAGE ${PROJECT_BINARY_DIR}/man/korvane.1)
configure_file(${PROJECT_SOURCE_DIR}/man/korvane.1.in ${KORVANE_MAN_PAGE} @ONLY)
install(FILES ${KORVANE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright note carries the LICENSE file at the top of the sources
# whole.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE korvane_license_text)
set(korvane_license_text "\n${korvane_license_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/copyright
  CONTENT "Korvane ${PROJECT_VERSION}\n\nCopyright ${KORVANE_COPYRIGHT}\n\nLicense: ${KORVANE_LICENSE}\n${korvane_license_text}")

install(FILES
    ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/doc/korvane.ini.sample
    ${PROJECT_BINARY_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The whole example board, whatever it holds: the folder is read at install
# time, so files added to it need no change here. Its scripts stay
# executable: try, which installed runs the installed korvane, and the
# post-toss hooks of unattended/ (beside the cron line, the systemd units
# and the logrotate stanza).
set(korvane_script_permissions
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  OPTIONAL
  PATTERN try PERMISSIONS ${korvane_script_permissions}
  PATTERN after-toss-* PERMISSIONS ${korvane_script_permissions})

# --- Debian package -----------------------------------------------------------

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KORVANE_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "rebuild the file databases of changed Maximus file areas")
# The long description, as lines of a Debian control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Korvane runs after a file tosser has received files into the file areas"
  "of a Maximus bulletin-board system. It works out which areas changed,"
  "from the tosser's TICK-style log, mapped to areas through the Maximus"
  "area file (Area.Dat or FArea.Dat), and from a plain area list file."
  "Then it runs the operator's rebuild program as few times as the"
  "settings allow, or writes the command lines to a shell script.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# "package_source": a tarball of the sources, without build trees.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git" "/build[^/]*/" "/fuzz/corpus-work/"
  "[.]swp$")

# Settings that can only be decided when cpack runs (dependencies, the
# manual page's compression), and what install_deb_staging.cmake needs.
set(KORVANE_CONFIGURED_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/cpack_options.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT [==[
# Per-generator settings, read by cpack.
if(CPACK_GENERATOR STREQUAL "DEB")
  # The package installs where the program was built to look for its
  # system-wide configuration.
  set(CPACK_PACKAGING_INSTALL_PREFIX "@KORVANE_CONFIGURED_PREFIX@")
  if(NOT "@KORVANE_CONFIGURED_PREFIX@" STREQUAL "/usr")
    message(WARNING
      "This build was configured for the prefix @KORVANE_CONFIGURED_PREFIX@, "
      "so the package installs there and korvane looks for "
      "@KORVANE_CONFIGURED_PREFIX@/etc/korvane.ini. For a package that "
      "installs under /usr and reads /etc/korvane.ini, configure with "
      "-DCMAKE_INSTALL_PREFIX=/usr.")
  endif()
  # Library dependencies as dpkg-shlibdeps works them out; without it, the
  # shared run-time libraries the program links with.
  find_program(KORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(KORVANE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  elseif(@KORVANE_CXX_RUNTIME_LINKED_IN@)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
  endif()
  set(CPACK_PRE_BUILD_SCRIPTS "@PROJECT_SOURCE_DIR@/cmake/install_deb_staging.cmake")
  set(KORVANE_DEB_DOCDIR "@CMAKE_INSTALL_DOCDIR@")
  set(KORVANE_DEB_MANDIR "@CMAKE_INSTALL_MANDIR@")
endif()
]==])

include(CPack)

endif()
