// A child program for the host tests.
//
//   argv_recorder_test_helper FILE ARG...   writes each ARG to FILE, each
//                                           followed by a NUL byte
//   argv_recorder_test_helper --exit N      ends with exit code N
//   argv_recorder_test_helper --signal S    ends by signal S
//   argv_recorder_test_helper --print TEXT  writes TEXT and a line feed to
//                                           standard output
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--exit") == 0) {
    return std::atoi(argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "--signal") == 0) {
    const int sig = std::atoi(argv[2]);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return 100;
  }
  if (argc == 3 && std::strcmp(argv[1], "--print") == 0) {
    std::printf("%s\n", argv[2]);
    return 0;
  }
  if (argc < 2) {
    return 99;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    return 98;
  }
  for (int i = 2; i < argc; ++i) {
    std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
  }
  return std::fclose(f) == 0 ? 0 : 97;
}
