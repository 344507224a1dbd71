// A stand-in rebuild program for the end-to-end tests.
//
// Appends its arguments (without its own name) to argv.log in the current
// directory, one per line, followed by a line "----". Ends with exit code 7
// when one of its arguments is FAIL, else 0.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::ofstream log("argv.log", std::ios::app | std::ios::binary);
  bool fail = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    log << arg << '\n';
    fail = fail || arg == "FAIL";
  }
  log << "----\n";
  return fail ? 7 : 0;
}
