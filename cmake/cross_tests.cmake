# The tests of a cross build.
#
# GoogleTest is built from the sources Debian's libgtest-dev installs (or
# those named by KORVANE_GOOGLETEST_SOURCE_DIR), with the target's compiler.
#
# For a Windows target the tests run under wine, in a wine prefix of their
# own inside the build tree. Wine's server must already be running when
# ctest starts (scripts/test-windows starts and stops it): a server started
# by a test inherits ctest's output pipe, and ctest then waits for it to
# end, seconds for every test.
set(KORVANE_GOOGLETEST_SOURCE_DIR /usr/src/googletest
  CACHE PATH "GoogleTest sources, built for the target of a cross build")
if(NOT EXISTS ${KORVANE_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${KORVANE_GOOGLETEST_SOURCE_DIR} "
    "(install libgtest-dev, or set KORVANE_GOOGLETEST_SOURCE_DIR)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KORVANE_GOOGLETEST_SOURCE_DIR}
  ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

if(WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(KORVANE_WINE wine)
  if(NOT KORVANE_WINE)
    message(FATAL_ERROR "wine is needed to run the Windows tests "
      "(apt-get install wine64 wine), or configure with -DKORVANE_BUILD_TESTS=OFF")
  endif()
  set(KORVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix
    CACHE PATH "The wine prefix the Windows tests run in")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-run @ONLY CONTENT [==[
#!/bin/sh
# Runs a Windows program of this build under wine, in the build's prefix.
WINEPREFIX='@KORVANE_WINEPREFIX@'
WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX WINEDEBUG
exec '@KORVANE_WINE@' "$@"
]==])
  file(CHMOD ${CMAKE_BINARY_DIR}/wine-run
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  # Wine shows the build machine's root as drive Z:, so the tests reach
  # the sources and the build tree through it.
  set(KORVANE_TEST_PATH_PREFIX "Z:")
endif()
