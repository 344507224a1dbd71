# Checks of the manual page (build/man/korvane.1, made from man/korvane.1.in),
# run as
#   cmake -DCHECK=render -DMAN_PAGE=... -DGROFF=... -P man_page_test.cmake
#   cmake -DCHECK=usage  -DMAN_PAGE=... -DGROFF=... -DKORVANE_EXE=...
#         [-DEMULATOR=...]   (what runs the program of a cross build)
#         -DWORK_DIR=... -P man_page_test.cmake
#
# render: the page is plain ASCII, every @NAME@ of its source has been
#         replaced, its sections are Debian's in Debian's order, every
#         configuration key has its entry, and groff formats it without a
#         warning.
# usage:  the usage text the page carries between its usage-text markers is
#         what korvane prints, after its banner, when run without arguments,
#         and what --help and -h print before the lines they add (from
#         /DEBUG on, ending at "man korvane", with every exit code the
#         page's EXIT STATUS explains); --version prints the banner and a
#         copyright and licence line; the
#         banner's version is the one on the page's title line; and the page,
#         formatted, shows the usage lines as they stand.
# A missing groff skips the render check (and only the formatted part of
# the usage check) with a line beginning "SKIPPED:".
cmake_minimum_required(VERSION 3.20)

if(NOT EXISTS "${MAN_PAGE}")
  message(FATAL_ERROR "manual page not found: ${MAN_PAGE}")
endif()
file(READ "${MAN_PAGE}" page)

# Index of the first line at which the texts a and b differ (1-based), in
# ${out_var}; 0 when they are equal.
function(first_difference a b out_var)
  set(line 1)
  while(TRUE)
    string(FIND "${a}" "\n" pa)
    string(FIND "${b}" "\n" pb)
    if(pa EQUAL -1 OR pb EQUAL -1)
      if(a STREQUAL b)
        set(${out_var} 0 PARENT_SCOPE)
      else()
        set(${out_var} ${line} PARENT_SCOPE)
      endif()
      return()
    endif()
    string(SUBSTRING "${a}" 0 ${pa} la)
    string(SUBSTRING "${b}" 0 ${pb} lb)
    if(NOT la STREQUAL lb)
      set(${out_var} ${line} PARENT_SCOPE)
      return()
    endif()
    math(EXPR pa "${pa} + 1")
    math(EXPR pb "${pb} + 1")
    string(SUBSTRING "${a}" ${pa} -1 a)
    string(SUBSTRING "${b}" ${pb} -1 b)
    math(EXPR line "${line} + 1")
  endwhile()
endfunction()

# Fails unless actual equals expected, showing both and the first line at
# which they differ; both are kept under WORK_DIR for a diff.
function(expect_text what expected actual)
  if(expected STREQUAL actual)
    return()
  endif()
  first_difference("${expected}" "${actual}" line)
  string(MAKE_C_IDENTIFIER "${what}" stem)
  file(WRITE "${WORK_DIR}/${stem}.expected" "${expected}")
  file(WRITE "${WORK_DIR}/${stem}.actual" "${actual}")
  message(FATAL_ERROR
    "${what}: differs from line ${line} on "
    "(see ${WORK_DIR}/${stem}.expected and .actual)\n"
    "--- expected ---\n${expected}--- actual ---\n${actual}--- end ---")
endfunction()

if(CHECK STREQUAL "render")
  # Plain ASCII keeps the page readable by every formatter and pager.
  string(REGEX MATCH "[^\t\n -~]" non_ascii "${page}")
  if(NOT non_ascii STREQUAL "")
    message(FATAL_ERROR "the manual page holds a byte outside printable ASCII")
  endif()
  string(REGEX MATCH "@[A-Za-z_]+@" placeholder "${page}")
  if(NOT placeholder STREQUAL "")
    message(FATAL_ERROR "the manual page still holds ${placeholder}")
  endif()
  # The sections, in Debian's order, and no others.
  string(REGEX MATCHALL "\n\\.SH [^\n]*" sections "\n${page}")
  string(REPLACE "\n.SH " "" sections "${sections}")
  string(REPLACE "\"" "" sections "${sections}")
  set(order NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES
      EXAMPLES NOTES "SEE ALSO")
  if(NOT sections STREQUAL order)
    message(FATAL_ERROR
      "the manual page's sections are\n  ${sections}\nnot, in this order,\n  ${order}")
  endif()
  # Every setting of the configuration file has its entry, with type and
  # default.
  foreach(key Command PreOptions PostOptions Filter MaxAreas MaxLength CaseSensitive)
    string(REGEX MATCH "\n\\.TP\n\\.BR ${key} \" \\([a-z -]+; default: [^)]+\\)\"\n" entry "${page}")
    if(entry STREQUAL "")
      message(FATAL_ERROR "the manual page has no entry for the key ${key}")
    endif()
  endforeach()
  if(NOT GROFF)
    message("SKIPPED: groff not found, the manual page was not formatted")
    return()
  endif()
  execute_process(
    COMMAND "${GROFF}" -man -Tutf8 -ww -z "${MAN_PAGE}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "groff -man -ww reports (exit ${rc}):\n${err}")
  endif()
  message(STATUS "the manual page formats without warnings")
  return()
endif()

if(NOT CHECK STREQUAL "usage")
  message(FATAL_ERROR "CHECK must be render or usage, not '${CHECK}'")
endif()

# --- The usage text on the page -----------------------------------------------

set(begin_marker "\n.\\\" usage-text-begin\n.nf\n")
set(end_marker "\n.fi\n.\\\" usage-text-end\n")
string(FIND "${page}" "${begin_marker}" begin)
string(FIND "${page}" "${end_marker}" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR
    "the manual page lacks the usage block: a line '.\\\" usage-text-begin' "
    "and '.nf', the usage lines, then '.fi' and '.\\\" usage-text-end'")
endif()
string(LENGTH "${begin_marker}" n)
math(EXPR first "${begin} + ${n}")
math(EXPR count "${end} - ${first}")
string(SUBSTRING "${page}" ${first} ${count} usage)
string(APPEND usage "\n")

# A line that began with a control character would be a request, not text.
string(REGEX MATCH "(^|\n)[.']" request "${usage}")
if(NOT request STREQUAL "")
  message(FATAL_ERROR "a usage line on the manual page begins with '.' or \"'\"")
endif()
# The few escapes the block may use, turned into the characters they print.
string(ASCII 1 backslash_mark)
string(REPLACE "\\e" "${backslash_mark}" usage "${usage}")
string(REPLACE "\\-" "-" usage "${usage}")
string(REPLACE "\\(dq" "\"" usage "${usage}")
string(REPLACE "\\&" "" usage "${usage}")
string(FIND "${usage}" "\\" other_escape)
if(NOT other_escape EQUAL -1)
  message(FATAL_ERROR
    "the usage block on the manual page holds an escape other than "
    "\\- \\e \\(dq \\&")
endif()
string(REPLACE "${backslash_mark}" "\\" usage "${usage}")

# The banner names the version on the page's title line.
string(REGEX MATCH "\n\\.TH [^\n]*\"Korvane ([0-9][0-9.]*)\"" title "${page}")
if(title STREQUAL "")
  message(FATAL_ERROR "the title line (.TH) of the manual page names no \"Korvane <version>\"")
endif()
set(banner "Korvane V${CMAKE_MATCH_1}\n")

# --- What the program prints --------------------------------------------------

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# Runs korvane with args in an empty folder; its standard output, with DOS
# line ends made plain, in ${out_var}. It must end with exit code 0.
function(run_korvane out_var)
  execute_process(
    COMMAND ${EMULATOR} "${KORVANE_EXE}" ${ARGN}
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "korvane ${ARGN} ended with ${rc}\n${out}${err}")
  endif()
  string(REPLACE "\r\n" "\n" out "${out}")
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

run_korvane(out)
expect_text("korvane without arguments" "${banner}${usage}" "${out}")
# --help and -h print the usage text as it stands, and after it what it
# predates.
string(LENGTH "${banner}${usage}" usage_length)
foreach(help --help -h)
  run_korvane(out ${help})
  string(SUBSTRING "${out}" 0 ${usage_length} head)
  expect_text("korvane ${help}" "${banner}${usage}" "${head}")
  string(SUBSTRING "${out}" ${usage_length} -1 tail)
  if(NOT tail MATCHES "^  /DEBUG " OR NOT tail MATCHES "\n  [^\n]*man korvane\n$")
    message(FATAL_ERROR
      "korvane ${help} shows no /DEBUG line after the usage text, or does "
      "not end pointing at the manual page:\n${tail}")
  endif()
  # Every exit code the page explains is one that --help lists.
  foreach(code 0 1 2 3 4 5 6 8 203 214)
    string(FIND "${page}" "\n.TP\n.B ${code}\n" on_page)
    string(FIND "${tail}" " ${code} " in_help)
    if(on_page EQUAL -1 OR in_help EQUAL -1)
      message(FATAL_ERROR
        "exit code ${code}: the page's EXIT STATUS (.TP, .B ${code}) and "
        "korvane ${help} must both list it")
    endif()
  endforeach()
endforeach()
# --version: the banner, then the copyright and the licence.
run_korvane(out --version)
string(LENGTH "${banner}" banner_length)
string(SUBSTRING "${out}" 0 ${banner_length} head)
expect_text("korvane --version" "${banner}" "${head}")
string(SUBSTRING "${out}" ${banner_length} -1 tail)
if(NOT tail MATCHES "^Copyright [^\n]*MIT licence[^\n]*\n$")
  message(FATAL_ERROR "korvane --version shows no copyright and licence line after the banner:\n${tail}")
endif()

# --- The formatted page -------------------------------------------------------

if(NOT GROFF)
  message("groff not found: the formatted usage text was not checked")
  return()
endif()
execute_process(
  COMMAND "${GROFF}" -man -Tascii -P-cbou "${MAN_PAGE}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE shown
  ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "groff could not format the manual page (exit ${rc})")
endif()
# The usage lines keep their own blanks, after the indent of the block.
set(anchor "Usage : korvane ")
string(FIND "${shown}" "${anchor}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the formatted manual page shows no '${anchor}' line")
endif()
string(SUBSTRING "${shown}" 0 ${at} before)
string(FIND "${before}" "\n" line_start REVERSE)
math(EXPR line_start "${line_start} + 1")
math(EXPR indent_length "${at} - ${line_start}")
string(SUBSTRING "${shown}" ${line_start} ${indent_length} indent)
if(NOT indent MATCHES "^ *$")
  message(FATAL_ERROR "the formatted usage line does not start its line")
endif()
string(REGEX REPLACE "\n([^\n])" "\n${indent}\\1" indented "\n${usage}")
string(FIND "${shown}" "${indented}" found)
if(found EQUAL -1)
  file(WRITE "${WORK_DIR}/formatted_page.txt" "${shown}")
  message(FATAL_ERROR
    "the formatted manual page does not show the usage text as it stands "
    "(see ${WORK_DIR}/formatted_page.txt); expected:${indented}")
endif()
message(STATUS "the manual page's usage text matches the program's")
