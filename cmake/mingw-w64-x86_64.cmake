# Cross-building Korvane for 64-bit Windows with mingw-w64:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The tests then run under wine (see cross_tests.cmake); scripts/test-windows
# does all of it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANE_MINGW_PREFIX x86_64-w64-mingw32)
# The compilers of the POSIX thread model where there are both: GoogleTest
# needs std::mutex, which the win32 model of GCC 12 lacks. The program
# itself starts no threads.
find_program(KORVANE_MINGW_CXX NAMES ${KORVANE_MINGW_PREFIX}-g++-posix
  ${KORVANE_MINGW_PREFIX}-g++ REQUIRED)
find_program(KORVANE_MINGW_CC NAMES ${KORVANE_MINGW_PREFIX}-gcc-posix
  ${KORVANE_MINGW_PREFIX}-gcc REQUIRED)
set(CMAKE_C_COMPILER ${KORVANE_MINGW_CC})
set(CMAKE_CXX_COMPILER ${KORVANE_MINGW_CXX})
set(CMAKE_RC_COMPILER ${KORVANE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: no compiler run-time DLLs to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
