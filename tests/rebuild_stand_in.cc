// Stands in for the rebuild program where no shell script can (Windows), in
// the tests of the completion entry.
//
// Appends its arguments, separated by blanks, as one line to calls.txt in
// the current directory; then carries out the steps that rebuild.do there
// lists, one a line:
//   append FROM TO        appends the bytes of FROM to TO, when FROM exists
//   append-once FROM TO   the same, and removes FROM afterwards
//   exit N                ends with exit code N
//   touch FILE            creates FILE (empty) when it is missing
//   run RC OUT PROGRAM ARG...
//                         runs PROGRAM with the ARGs (no shell), its standard
//                         output into OUT, and writes its exit code and a line
//                         feed to RC
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

bool Append(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) {
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  std::ofstream out(to, std::ios::binary | std::ios::app);
  out << bytes;
  return true;
}

int Run(const std::vector<std::string>& argv, const std::string& out) {
  std::FILE* f = std::freopen(out.c_str(), "wb", stdout);
  if (f == nullptr) {
    return 126;
  }
  std::vector<const char*> args;
  for (const std::string& a : argv) {
    args.push_back(a.c_str());
  }
  args.push_back(nullptr);
#if defined(_WIN32)
  // The C run-time joins the words with blanks unquoted: the tests pass
  // none with a blank or a quote.
  const intptr_t rc = _spawnv(_P_WAIT, args[0], args.data());
  return static_cast<int>(rc);
#else
  const pid_t pid = fork();
  if (pid == 0) {
    execv(args[0], const_cast<char* const*>(args.data()));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  {
    std::ofstream calls("calls.txt", std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) {
      calls << argv[i] << (i + 1 < argc ? " " : "");
    }
    calls << '\n';
  }
  std::ifstream steps("rebuild.do", std::ios::binary);
  for (std::string line; std::getline(steps, line);) {
    std::istringstream words(line);
    std::string step;
    words >> step;
    if (step == "append" || step == "append-once") {
      std::string from;
      std::string to;
      words >> from >> to;
      if (Append(from, to) && step == "append-once") {
        std::remove(from.c_str());
      }
    } else if (step == "touch") {
      std::string file;
      words >> file;
      std::ofstream(file, std::ios::binary | std::ios::app);
    } else if (step == "exit") {
      int code = 0;
      words >> code;
      return code;
    } else if (step == "run") {
      std::string rc_file;
      std::string out;
      words >> rc_file >> out;
      std::vector<std::string> program;
      for (std::string w; words >> w;) {
        program.push_back(w);
      }
      const int rc = Run(program, out);
      std::ofstream(rc_file, std::ios::binary) << rc << '\n';
    }
  }
  return 0;
}
