# korvane_library(NAME SOURCES... [DEPS lib...])
# A subsystem library, with src/ on its include path.
function(korvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# korvane_tests(NAME SOURCES... [DEPS lib...])
# One GoogleTest executable per subsystem, registered with CTest.
function(korvane_tests name)
  if(NOT KORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KORVANE_SOURCE_DIR="${KORVANE_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}"
    KORVANE_BINARY_DIR="${KORVANE_TEST_PATH_PREFIX}${PROJECT_BINARY_DIR}")
  # A cross build lists its tests when ctest runs, through the emulator,
  # not while building.
  if(CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
