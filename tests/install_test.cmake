# Installs the build tree twice, into a prefix and into a DESTDIR, and checks
# that each holds the program (and that it runs), the manual page, the
# sample configuration, the copyright note and the whole example board, whose
# script try runs the installed program; then runs the installed program
# with the sample configuration, and checks that the manual page names the
# configured prefix's paths.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DPREFIX=...
#         -DBINDIR=... -DMANDIR=... -DDOCDIR=... -DSYSTEM_INI=...
#         -P install_test.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# Fails unless installed is a copy of source.
function(expect_copy source installed)
  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${source}" "${installed}"
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${installed} differs from ${source}")
  endif()
endfunction()

# Checks one installed tree rooted at root.
function(expect_tree root)
  set(exe "${root}/${BINDIR}/korvane")
  if(NOT EXISTS "${exe}" OR IS_DIRECTORY "${exe}")
    message(FATAL_ERROR "program not installed: ${exe}")
  endif()
  execute_process(
    COMMAND "${exe}" --version
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^Korvane V[0-9]")
    message(FATAL_ERROR
      "the installed ${exe} --version ended with ${rc}:\n${out}${err}")
  endif()

  expect_copy("${BUILD_DIR}/man/korvane.1" "${root}/${MANDIR}/man1/korvane.1")
  expect_copy("${SOURCE_DIR}/README.md" "${root}/${DOCDIR}/README.md")
  expect_copy("${SOURCE_DIR}/doc/korvane.ini.sample"
              "${root}/${DOCDIR}/korvane.ini.sample")
  expect_copy("${BUILD_DIR}/packaging/copyright" "${root}/${DOCDIR}/copyright")
  file(READ "${root}/${DOCDIR}/copyright" note)
  file(READ "${SOURCE_DIR}/LICENSE" license)
  string(FIND "${note}" "${license}" at)
  if(at EQUAL -1 OR NOT note MATCHES "\nLicense: MIT\n")
    message(FATAL_ERROR "the copyright note does not carry the MIT LICENSE")
  endif()

  # Every file of the example board, as it stands in the sources.
  file(GLOB_RECURSE examples RELATIVE "${SOURCE_DIR}/examples"
       "${SOURCE_DIR}/examples/*")
  foreach(example IN LISTS examples)
    expect_copy("${SOURCE_DIR}/examples/${example}"
                "${root}/${DOCDIR}/examples/${example}")
  endforeach()

  # The installed try, with no build tree beside it, runs the installed
  # program on a copy of the board. It is started as a program, so it
  # must be executable.
  set(try "${root}/${DOCDIR}/examples/try")
  file(MAKE_DIRECTORY "${WORK_DIR}/tmp")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=KORVANE
            "TMPDIR=${WORK_DIR}/tmp" "PATH=/usr/bin:/bin" "${try}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  string(FIND "${out}" "&& ${exe} RUNFB.DAT /w " ran_installed)
  # With a bare /w the report goes to standard error.
  if(NOT rc EQUAL 0 OR ran_installed EQUAL -1 OR
     NOT err MATCHES "\nRe-building 5 areas\.\n" OR
     NOT err MATCHES "\nDone\.\n")
    message(FATAL_ERROR
      "the installed ${try} ended with ${rc}; expected a run of ${exe} on "
      "the example board, got:\n${out}${err}")
  endif()
endfunction()

# Into a prefix given at install time.
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
          --prefix "${WORK_DIR}/prefix"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install --prefix failed (${rc}):\n${out}${err}")
endif()
expect_tree("${WORK_DIR}/prefix")

# Into a staging folder, as packagers do: the configured prefix below it.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${WORK_DIR}/stage"
          "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install with DESTDIR failed (${rc}):\n${out}${err}")
endif()
expect_tree("${WORK_DIR}/stage${PREFIX}")

# The installed sample configuration, used as it stands, gives the settings
# it describes: its Command, one area per command. A note line in it that
# read as a key would leave Command empty or hide a setting.
set(board "${WORK_DIR}/board")
file(MAKE_DIRECTORY "${board}")
configure_file("${WORK_DIR}/prefix/${DOCDIR}/korvane.ini.sample"
               "${board}/korvane.ini" COPYONLY)
file(WRITE "${board}/areas.lst" "NEWS files\r\n")
execute_process(
  COMMAND "${WORK_DIR}/prefix/${BINDIR}/korvane" ./areas.lst /w
  WORKING_DIRECTORY "${board}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
# With /w and no file, standard output carries the command lines alone and
# the report goes to standard error.
set(commands
  "/usr/local/bin/makefb files \n/usr/local/bin/makefb NEWS \n")
if(NOT rc EQUAL 0 OR NOT out STREQUAL commands OR NOT err MATCHES "\nINI File:[^\n]*/korvane.ini\n")
  message(FATAL_ERROR
    "korvane with the sample configuration ended with ${rc}, expected the "
    "commands\n${commands}and the INI File line, got:\n${out}${err}")
endif()

# The manual page's FILES section names where this build looks for its
# system-wide configuration and where its documentation lies.
file(READ "${WORK_DIR}/prefix/${MANDIR}/man1/korvane.1" page)
string(REGEX REPLACE "/+$" "" prefix "${PREFIX}")
foreach(path
    "\" ${SYSTEM_INI}\n"
    "\n.I ${prefix}/${DOCDIR}/korvane.ini.sample\n"
    "\n.I ${prefix}/${DOCDIR}/examples/\n")
  string(FIND "${page}" "${path}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page's FILES section lacks '${path}'")
  endif()
endforeach()

message(STATUS "installed trees are complete")
