# The Windows package: a ZIP holding, in one folder,
#   korvane.exe
#   korvane.ini    a sample configuration whose Command runs on Windows
#   README.txt     the README
#   korvane.txt    the manual page as plain text (needs groff when building)
#
#   cpack --config build-windows/CPackConfig.cmake     (gives korvane-1.2-win64.zip)
install(TARGETS korvane RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/examples/windows/korvane.ini DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)

# The manual page, with its FILES section as the package has them: no
# system-wide configuration, the sample korvane.ini beside korvane.exe, the
# example board in the sources.
file(READ ${PROJECT_SOURCE_DIR}/man/korvane.1.in korvane_page)
string(REPLACE "\", \" @KORVANE_SYSTEM_INI@" "" korvane_page "${korvane_page}")
string(REPLACE
  ".I @KORVANE_FULL_DOCDIR@/korvane.ini.sample\nA sample configuration with every key explained."
  ".I korvane.ini\nBeside korvane.exe: a sample configuration whose Command runs on Windows."
  korvane_page "${korvane_page}")
string(REPLACE ".I @KORVANE_FULL_DOCDIR@/examples/" ".IR examples/ \" (in the sources)\""
  korvane_page "${korvane_page}")
string(REPLACE ".RI ( @KORVANE_FULL_DOCDIR@/README.md )" ".RI ( README.txt \" beside korvane.exe)\""
  korvane_page "${korvane_page}")
# Whatever the page names beyond these.
set(KORVANE_SYSTEM_INI "(none on Windows)")
set(KORVANE_FULL_DOCDIR "(the sources)")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/man/korvane.1.in)
set(KORVANE_MAN_PAGE ${PROJECT_BINARY_DIR}/man/korvane.1)
file(CONFIGURE OUTPUT ${KORVANE_MAN_PAGE} CONTENT "${korvane_page}" @ONLY)

find_program(KORVANE_GROFF groff)
if(KORVANE_GROFF)
  # Plain text: no bold or underline by overstriking or escape sequences.
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/korvane.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND ${KORVANE_GROFF} -man -Tascii -P-c -P-b -P-u ${KORVANE_MAN_PAGE}
      > ${PROJECT_BINARY_DIR}/packaging/korvane.tty
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_BINARY_DIR}/packaging/korvane.tty
      -DOUT=${PROJECT_BINARY_DIR}/packaging/korvane.txt
      -P ${PROJECT_SOURCE_DIR}/cmake/plain_text.cmake
    DEPENDS ${KORVANE_MAN_PAGE} ${PROJECT_SOURCE_DIR}/cmake/plain_text.cmake
    VERBATIM)
  add_custom_target(korvane_manual_text ALL
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/korvane.txt)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/korvane.txt DESTINATION .)
else()
  message(WARNING "groff not found: the ZIP package lacks the manual page as text")
endif()

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "rebuild the file databases of changed Maximus file areas")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME korvane-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
