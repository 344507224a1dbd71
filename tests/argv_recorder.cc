// A stand-in rebuild program for the end-to-end tests.
//
// Appends its arguments (without its own name) to argv.log in the current
// directory, one per line, followed by a line "----". Ends with exit code 7
// when one of its arguments is FAIL, else 0. An argument HANG makes it wait
// a minute first (for the tests of the time-out).
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
  std::ofstream log("argv.log", std::ios::app | std::ios::binary);
  bool fail = false;
  bool hang = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    log << arg << '\n';
    fail = fail || arg == "FAIL";
    hang = hang || arg == "HANG";
  }
  log << "----\n";
  log.flush();
  if (hang) {
#if defined(_WIN32)
    Sleep(60'000);
#else
    sleep(60);
#endif
  }
  return fail ? 7 : 0;
}
