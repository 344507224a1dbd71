# Every library sees only its own headers and those of the libraries it
# declares (DEPS): its include root is a folder of the build tree holding a
# single link, named after the library's folder under src/, to that folder.
# A header of a library not declared is not on the include path, so its
# #include does not compile. (tests/include_layers.cmake checks the
# includes against the layer table as well.)

# korvane_include_root(TARGET DIR SCOPE)
# Puts the include root of src/DIR on TARGET's include path (PUBLIC, or
# INTERFACE for a header-only library).
function(korvane_include_root target dir scope)
  set(root ${PROJECT_BINARY_DIR}/include_roots/${target})
  set(link ${root}/${dir})
  set(folder ${PROJECT_SOURCE_DIR}/src/${dir})
  # A link left by a source tree that has since moved is made again.
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} old)
    if(NOT old STREQUAL folder)
      file(REMOVE ${link})
    endif()
  endif()
  if(NOT IS_SYMLINK ${link})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# korvane_library(NAME SOURCES... [DEPS lib...])
# A subsystem library: the sources of one folder under src/.
function(korvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  add_library(${name} STATIC ${ARG_SOURCES})
  korvane_include_root(${name} ${dir} PUBLIC)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# korvane_header_library(NAME [DEPS lib...])
# A library of headers alone.
function(korvane_header_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  add_library(${name} INTERFACE)
  korvane_include_root(${name} ${dir} INTERFACE)
  if(ARG_DEPS)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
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
