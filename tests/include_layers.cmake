# Checks every #include "dir/..." of the sources against the layers:
#
#   cmake -DSOURCE_DIR=<top of the sources> -P tests/include_layers.cmake
#
# Fails, naming each file and line, on an include that the table below does
# not allow. The table is the one place the layers are written down; each
# library's DEPS in its CMakeLists.txt follow it.
#
# A folder may always include its own headers. Test sources (everything
# under tests/, fuzz/ and bench/, and under src/ the *_test.cc, the
# *_test_util.h and the fake host) may include the test support besides,
# and only they may include a test source's header.

cmake_minimum_required(VERSION 3.20)

# The layers, lowest first: which folder may include which.
set(layers_base "")
set(layers_text base)
set(layers_os base text)
set(layers_arealist base text os)
set(layers_inifile base text os)
set(layers_areafile base text os)
set(layers_tosser base text os arealist areafile)
set(layers_driver base text os arealist inifile areafile tosser)
# Test support: above base alone; linked by tests, never by the program.
set(layers_testing base)
# The tests, fuzzers and benchmarks sit on top of everything.
set(layers_tests base text os arealist inifile areafile tosser driver testing)
set(layers_fuzz base text os arealist inifile areafile tosser driver testing)
set(layers_bench base text os arealist inifile areafile tosser driver testing)
# What test sources may include besides their folder's layers.
set(layers_test_only testing)
set(test_source_regex "(_test\\.cc|_test_util\\.h|/fake_host\\.(h|cc))$")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<sources> -P include_layers.cmake")
endif()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.cc ${SOURCE_DIR}/src/*.h
  ${SOURCE_DIR}/tests/*.cc ${SOURCE_DIR}/tests/*.h
  ${SOURCE_DIR}/fuzz/*.cc ${SOURCE_DIR}/fuzz/*.h
  ${SOURCE_DIR}/bench/*.cc ${SOURCE_DIR}/bench/*.h)
list(SORT sources)

set(faults 0)
set(checked 0)
foreach(source IN LISTS sources)
  # The folder a source belongs to: src/<dir>/..., or tests, fuzz, bench.
  if(source MATCHES "^src/([^/]+)/")
    set(dir ${CMAKE_MATCH_1})
  else()
    string(REGEX REPLACE "/.*" "" dir "${source}")
  endif()
  if(NOT DEFINED layers_${dir})
    message(SEND_ERROR "${source}: the folder ${dir} has no row in the layer table")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  set(allowed ${dir} ${layers_${dir}})
  set(is_test_source FALSE)
  if(dir MATCHES "^(tests|fuzz|bench)$" OR "/${source}" MATCHES "${test_source_regex}")
    set(is_test_source TRUE)
    list(APPEND allowed ${layers_test_only})
  endif()

  file(READ ${SOURCE_DIR}/${source} content)
  set(content "\n${content}")
  string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*\"[^\"\n]*/[^\"\n]*\""
    includes "${content}")
  foreach(include IN LISTS includes)
    math(EXPR checked "${checked} + 1")
    string(REGEX REPLACE ".*\"([^\"]*)\"$" "\\1" path "${include}")
    string(REGEX REPLACE "/.*" "" target "${path}")
    set(why "")
    if(NOT target IN_LIST allowed)
      set(why "${dir} may not include ${target}/")
    elseif(NOT is_test_source AND "/${path}" MATCHES "${test_source_regex}")
      set(why "only tests may include the test source ${path}")
    endif()
    if(why)
      # The line number: the line feeds before the include.
      string(FIND "${content}" "${include}" at)
      string(SUBSTRING "${content}" 0 ${at} before)
      string(REGEX MATCHALL "\n" feeds "${before}")
      list(LENGTH feeds line)
      math(EXPR line "${line} + 1")
      message(SEND_ERROR "${source}:${line}: #include \"${path}\": ${why}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) outside the layers")
endif()
list(LENGTH sources files)
message(STATUS "${checked} includes in ${files} files keep to the layers")
