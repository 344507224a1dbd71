# Checks the files of examples/unattended/ as they are shipped, run as
#   cmake -DCHECK=hooks|cron|systemd|logrotate -DBUILD_DIR=... -DSOURCE_DIR=...
#         -DWORK_DIR=... -DDOCDIR=... -DSTAND_IN=... [-DSYSTEMD_ANALYZE=...]
#         [-DLOGROTATE=...] -P examples_test.cmake
#
# hooks:     both post-toss hook scripts pass "sh -n", and each, installed,
#            runs the installed korvane on the example board laid out as the
#            hook's settings expect, with the rebuild stand-in as Command.
# cron:      the command of each line of korvane.cron (the package's line and
#            the commented one for "cmake --install"), the board's paths
#            moved into this test's folder and the program's prefix below
#            it, runs under cron's PATH (/usr/bin:/bin) and nothing else of
#            the environment, rebuilds the board's areas and appends the
#            completion entry.
# systemd:   korvane.service and korvane.timer pass "systemd-analyze verify"
#            (the service's program moved below this test's folder, the
#            manual page found there); skipped where systemd-analyze is
#            missing.
# logrotate: the logrotate stanza, moved onto a log in this test's folder,
#            passes "logrotate -d", and a forced rotation leaves a new log
#            and the newest copy uncompressed; skipped where logrotate is
#            missing.
# Both prefixes are stood in for by installs of the build tree into
# WORK_DIR/usr and WORK_DIR/usr/local.
cmake_minimum_required(VERSION 3.20)

set(examples "${SOURCE_DIR}/examples")
set(unattended "${examples}/unattended")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# Runs a command; fails unless it ends with 0. Its output in ${out_var}.
function(run_ok what out_var)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} ended with ${rc}:\n${out}${err}")
  endif()
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# WORK_DIR as one word of a shell command (in single quotes), however
# many blanks the build tree's path holds.
string(REPLACE "'" "'\\''" quoted_work_dir "${WORK_DIR}")
set(quoted_work_dir "'${quoted_work_dir}'")

# Installs the build tree under WORK_DIR${prefix}.
function(install_into prefix)
  run_ok("cmake --install --prefix ${WORK_DIR}${prefix}" out
    "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}${prefix}")
endfunction()

# Lays out a board in dir: the area list file, the area file, the tosser
# log at log (a path below WORK_DIR) and a korvane.ini whose Command is the
# rebuild stand-in, all taken from the example board from. MaxLength is
# raised so that the one call holds the names however deep the build tree
# (and so the stand-in's path) lies.
function(lay_out_board dir from log_source log)
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  configure_file("${from}/RUNFB.DAT" "${dir}/areas.lst" COPYONLY)
  configure_file("${from}/FArea.Dat" "${dir}/farea.dat" COPYONLY)
  configure_file("${from}/${log_source}" "${log}" COPYONLY)
  file(WRITE "${dir}/korvane.ini" "Command=${STAND_IN}\nMaxAreas=10\nMaxLength=32767\n")
endfunction()

# Fails unless the board in dir was rebuilt: the stand-in, started in dir,
# got the names areas (a list) in one call, and the log gained a
# completion entry.
function(expect_rebuilt what dir log areas)
  if(NOT EXISTS "${dir}/argv.log")
    message(FATAL_ERROR "${what}: the rebuild program was not started")
  endif()
  file(READ "${dir}/argv.log" calls)
  string(REPLACE ";" "\n" expected "${areas}")
  if(NOT calls STREQUAL "${expected}\n----\n")
    message(FATAL_ERROR "${what}: the rebuild program got\n${calls}")
  endif()
  # (Read this way the entry's carriage return may be gone.)
  file(READ "${log}" text)
  if(NOT text MATCHES "\n: [0-9][0-9] [A-Z][a-z][a-z] [0-9:]+ KVR  Korvane : [0-9]+ areas processed[^\n]?\n$")
    message(FATAL_ERROR "${what}: no completion entry at the end of ${log}")
  endif()
endfunction()

if(CHECK STREQUAL "hooks")
  install_into(/usr)
  set(installed "${WORK_DIR}/usr/${DOCDIR}/examples/unattended")
  set(korvane "${WORK_DIR}/usr/bin/korvane")
  foreach(hook after-toss-tick after-toss-htick)
    run_ok("sh -n ${hook}" out sh -n "${unattended}/${hook}")
  endforeach()

  # The TICK-style hook: every path follows from BOARD as it is shipped.
  set(board "${WORK_DIR}/tick")
  lay_out_board("${board}" "${examples}" SEAL.LOG "${board}/log/seal.log")
  run_ok("after-toss-tick" out
    "${CMAKE_COMMAND}" -E env --unset=AREA_LIST --unset=TOSSER
      --unset=TOSSER_LOG --unset=AREA_FILE "PATH=/usr/bin:/bin"
      "KORVANE=${korvane}" "BOARD=${board}" "${installed}/after-toss-tick")
  expect_rebuilt("after-toss-tick" "${board}" "${board}/log/seal.log"
    "AMATEUR_RADIO_LOGGING_SOFTWARE;cdgames;fido.NODELIST;news;Utils")

  # htick's hook: its log lies outside the board.
  set(board "${WORK_DIR}/htick")
  lay_out_board("${board}" "${examples}/htick" htick.log "${WORK_DIR}/husky/htick.log")
  run_ok("after-toss-htick" out
    "${CMAKE_COMMAND}" -E env --unset=AREA_LIST --unset=AREA_FILE
      "PATH=/usr/bin:/bin" "KORVANE=${korvane}" "BOARD=${board}"
      "TOSSER_LOG=${WORK_DIR}/husky/htick.log" "${installed}/after-toss-htick")
  expect_rebuilt("after-toss-htick" "${board}" "${WORK_DIR}/husky/htick.log"
    "LINUX;NEWS")
  message(STATUS "the hook scripts rebuild the example boards")

elseif(CHECK STREQUAL "cron")
  file(STRINGS "${unattended}/korvane.cron" lines)
  set(commands "")
  foreach(line IN LISTS lines)
    # A line of five time fields, the user and the command; commented out
    # for the prefix /usr/local.
    if(line MATCHES "^#?([^ #]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+) +([a-z]+) +(.*)$")
      list(APPEND commands "${CMAKE_MATCH_3}")
    endif()
  endforeach()
  list(LENGTH commands count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "korvane.cron: expected two lines, for /usr and /usr/local")
  endif()
  list(GET commands 0 for_usr)
  list(GET commands 1 for_usr_local)
  string(REPLACE "/usr/bin/korvane" "/usr/local/bin/korvane" moved "${for_usr}")
  if(NOT moved STREQUAL for_usr_local OR for_usr STREQUAL for_usr_local)
    message(FATAL_ERROR
      "korvane.cron: the two lines must differ in the program's prefix alone")
  endif()
  foreach(prefix /usr /usr/local)
    install_into(${prefix})
    if(prefix STREQUAL "/usr")
      set(command "${for_usr}")
    else()
      set(command "${for_usr_local}")
    endif()
    string(REPLACE "${prefix}/bin/korvane" "${quoted_work_dir}${prefix}/bin/korvane"
      command "${command}")
    string(REPLACE "/var/log/husky/" "${quoted_work_dir}/husky/" command "${command}")
    string(REPLACE "/var/max" "${quoted_work_dir}/max" command "${command}")
    lay_out_board("${WORK_DIR}/max" "${examples}/htick" htick.log
      "${WORK_DIR}/husky/htick.log")
    run_ok("the cron command for ${prefix}" out
      env -i "PATH=/usr/bin:/bin" "HOME=${WORK_DIR}" "SHELL=/bin/sh"
        /bin/sh -c "${command}")
    expect_rebuilt("the cron command for ${prefix}" "${WORK_DIR}/max"
      "${WORK_DIR}/husky/htick.log" "LINUX;NEWS")
    file(READ "${WORK_DIR}/max/korvane.out" report)
    if(NOT report MATCHES "\nRe-building 2 areas\.\n.*\nDone\.\n$")
      message(FATAL_ERROR "the cron command for ${prefix} reported:\n${report}")
    endif()
  endforeach()
  message(STATUS "both cron lines run under cron's PATH")

elseif(CHECK STREQUAL "systemd")
  if(NOT SYSTEMD_ANALYZE)
    message("SKIPPED: systemd-analyze not found, the systemd units were not verified")
    return()
  endif()
  install_into(/usr)
  file(READ "${unattended}/korvane.service" service)
  string(REGEX MATCH "\nExecStart=([^\n]*)\n#ExecStart=([^\n]*)\n" exec "${service}")
  string(REPLACE "/usr/bin/" "/usr/local/bin/" moved "${CMAKE_MATCH_1}")
  if(exec STREQUAL "" OR NOT moved STREQUAL CMAKE_MATCH_2)
    message(FATAL_ERROR
      "korvane.service: ExecStart for /usr, then a commented one for "
      "/usr/local that differs in the program's prefix alone")
  endif()
  # (In double quotes, which systemd takes off a word.)
  string(REPLACE "=/usr/bin/korvane " "=\"${WORK_DIR}/usr/bin/korvane\" "
    service "${service}")
  file(MAKE_DIRECTORY "${WORK_DIR}/units")
  file(WRITE "${WORK_DIR}/units/korvane.service" "${service}")
  configure_file("${unattended}/korvane.timer" "${WORK_DIR}/units/korvane.timer" COPYONLY)
  run_ok("systemd-analyze verify" out
    "${CMAKE_COMMAND}" -E env "MANPATH=${WORK_DIR}/usr/share/man"
      "${SYSTEMD_ANALYZE}" verify
      "${WORK_DIR}/units/korvane.service" "${WORK_DIR}/units/korvane.timer")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "systemd-analyze verify reports:\n${out}")
  endif()
  message(STATUS "the systemd units verify")

elseif(CHECK STREQUAL "logrotate")
  if(NOT LOGROTATE)
    message("SKIPPED: logrotate not found, the logrotate stanza was not checked")
    return()
  endif()
  # logrotate refuses a folder or a configuration others may write to.
  set(dir "${WORK_DIR}/husky")
  file(MAKE_DIRECTORY "${dir}")
  file(CHMOD "${dir}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(READ "${unattended}/htick.logrotate" stanza)
  string(FIND "${stanza}" "\n/var/log/husky/htick.log {\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "htick.logrotate: no stanza for /var/log/husky/htick.log")
  endif()
  # (The log's path in double quotes, as logrotate takes a path with blanks.)
  string(REPLACE "\n/var/log/husky/htick.log {\n" "\n\"${dir}/htick.log\" {\n"
    stanza "${stanza}")
  file(WRITE "${WORK_DIR}/htick.logrotate" "${stanza}")
  file(CHMOD "${WORK_DIR}/htick.logrotate" PERMISSIONS OWNER_READ OWNER_WRITE
    GROUP_READ WORLD_READ)
  configure_file("${examples}/htick/htick.log" "${dir}/htick.log" COPYONLY)
  run_ok("logrotate -d" out
    "${LOGROTATE}" -d -s "${WORK_DIR}/state" "${WORK_DIR}/htick.logrotate")
  if(out MATCHES "error:")
    message(FATAL_ERROR "logrotate -d reports:\n${out}")
  endif()
  # A real rotation of the copy: a new log, the newest copy uncompressed.
  run_ok("logrotate -f" out
    "${LOGROTATE}" -f -s "${WORK_DIR}/state" "${WORK_DIR}/htick.logrotate")
  set(rotated_size -1)
  if(EXISTS "${dir}/htick.log.1")
    file(SIZE "${dir}/htick.log.1" rotated_size)
  endif()
  file(SIZE "${examples}/htick/htick.log" original_size)
  if(NOT EXISTS "${dir}/htick.log" OR NOT rotated_size EQUAL original_size OR
     EXISTS "${dir}/htick.log.1.gz")
    file(GLOB left RELATIVE "${dir}" "${dir}/*")
    message(FATAL_ERROR
      "after a rotation: expected htick.log (new) and htick.log.1 "
      "(uncompressed), found: ${left}")
  endif()
  message(STATUS "the logrotate stanza checks and rotates")

else()
  message(FATAL_ERROR "CHECK must be hooks, cron, systemd or logrotate, not '${CHECK}'")
endif()
