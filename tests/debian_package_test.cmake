# Builds the Debian package of the build tree with cpack and checks its
# control fields and its contents.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DPREFIX=...
#         -DVERSION=... -DMANDIR=... -DDOCDIR=... -DCPACK=... -DDPKG_DEB=...
#         -P debian_package_test.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

execute_process(
  COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB
          -B "${WORK_DIR}"
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(GLOB debs "${WORK_DIR}/*.deb")
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB ended with ${rc}, made ${count} packages:\n${out}${err}")
endif()
list(GET debs 0 deb)
get_filename_component(deb_name "${deb}" NAME)

# The package's control fields.
function(expect_field field pattern)
  execute_process(
    COMMAND "${DPKG_DEB}" -f "${deb}" "${field}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT value MATCHES "${pattern}")
    message(FATAL_ERROR "${deb_name}: ${field} is '${value}', expected ${pattern}")
  endif()
endfunction()
expect_field(Package "^korvane$")
string(REPLACE "." "\\." version_pattern "${VERSION}")
expect_field(Version "^${version_pattern}-1$")
expect_field(Section "^utils$")
expect_field(Priority "^optional$")
expect_field(Maintainer "^[^<>]+ <[^<>@]+@[^<>@]+>$")
expect_field(Depends "libc6")
expect_field(Description "^rebuild the file databases of changed Maximus file areas\n .")

# Its contents.
execute_process(
  COMMAND "${DPKG_DEB}" -c "${deb}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE listing)
foreach(path
    "${PREFIX}/bin/korvane"
    "${PREFIX}/${MANDIR}/man1/korvane.1.gz"
    "${PREFIX}/${DOCDIR}/copyright"
    "${PREFIX}/${DOCDIR}/changelog.Debian.gz"
    "${PREFIX}/${DOCDIR}/korvane.ini.sample")
  string(FIND "${listing}" " .${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${deb_name} lacks .${path}; it holds:\n${listing}")
  endif()
endforeach()
if(listing MATCHES " \\.[^\n]*/korvane\\.1\n")
  message(FATAL_ERROR "${deb_name} holds the manual page uncompressed")
endif()

# The compressed page is the manual page of the sources.
execute_process(
  COMMAND "${DPKG_DEB}" -x "${deb}" "${WORK_DIR}/root"
  RESULT_VARIABLE rc)
execute_process(
  COMMAND gzip -dc "${WORK_DIR}/root${PREFIX}/${MANDIR}/man1/korvane.1.gz"
  OUTPUT_FILE "${WORK_DIR}/korvane.1"
  RESULT_VARIABLE rc)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E compare_files
          "${BUILD_DIR}/man/korvane.1" "${WORK_DIR}/korvane.1"
  RESULT_VARIABLE differs)
if(NOT rc EQUAL 0 OR differs)
  message(FATAL_ERROR "the packaged manual page is not the one of the build")
endif()
message(STATUS "${deb_name} is complete")
