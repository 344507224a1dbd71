// The one child program of the tests: it stands in for the rebuild program
// and for any child a host test starts. Its first argument picks the mode:
//
//   child_stand_in --exit N      ends with exit code N
//   child_stand_in --signal S    ends by signal S
//   child_stand_in --print TEXT  writes TEXT and a line feed to standard
//                                output
//   child_stand_in --write-args FILE ARG...
//                                writes each ARG to FILE, each followed by a
//                                NUL byte
//
// Any other first argument (or none) makes it the rebuild program, started
// by korvane with the rebuild arguments. Where the current directory holds
// rebuild.do, it is the scripted rebuild program: it appends its arguments,
// separated by blanks, as one line to calls.txt there; then carries out the
// steps that rebuild.do lists, one a line:
//   append FROM TO        appends the bytes of FROM to TO, when FROM exists
//   append-once FROM TO   the same, and removes FROM afterwards
//   exit N                ends with exit code N
//   touch FILE            creates FILE (empty) when it is missing
//   rename FROM TO        renames FROM to TO (a rotation's first step)
//   copy FROM TO          copies the bytes of FROM to TO, replacing it
//   truncate FILE N       cuts FILE to N bytes (copytruncate's second step)
//   run RC OUT PROGRAM ARG...
//                         runs PROGRAM with the ARGs (no shell), its standard
//                         output into OUT, and writes its exit code and a line
//                         feed to RC; a word in double quotes may hold blanks
//   await-signal EVENTS   (POSIX) the first rebuild program to get here (EVENTS
//                         did not exist) appends "started", then waits up to
//                         a minute for SIGINT, SIGTERM or SIGHUP; when one
//                         comes it appends "signal N", lingers a third of a
//                         second (appending "signal N" again for each more
//                         that comes meanwhile), appends "ended" and ends
//                         with exit code 128 + N. Any later one appends
//                         "started" and "ended" and goes on with the next
//                         step.
// Without rebuild.do it is the recording rebuild program: it appends its
// arguments to argv.log in the current directory, one per line, followed by
// a line "----", and ends with exit code 7 when one of its arguments is
// FAIL, else 0. An argument HANG makes it wait a minute first (for the
// tests of the time-out).
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

int WriteArgs(int argc, char** argv) {
  std::FILE* f = std::fopen(argv[2], "wb");
  if (f == nullptr) {
    return 98;
  }
  for (int i = 3; i < argc; ++i) {
    std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
  }
  return std::fclose(f) == 0 ? 0 : 97;
}

int Record(int argc, char** argv) {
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
#if defined(_WIN32)
  // The C run-time joins the words with blanks as they are: a word with a
  // blank goes in double quotes (the tests pass none with a quote).
  std::vector<std::string> words;
  words.reserve(argv.size());
  for (const std::string& a : argv) {
    words.push_back(a.find_first_of(" \t") == std::string::npos
                        ? a
                        : "\"" + a + "\"");
  }
#else
  const std::vector<std::string>& words = argv;
#endif
  std::vector<const char*> args;
  args.reserve(words.size() + 1);
  for (const std::string& a : words) {
    args.push_back(a.c_str());
  }
  args.push_back(nullptr);
#if defined(_WIN32)
  const intptr_t rc = _spawnv(_P_WAIT, argv[0].c_str(), args.data());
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

#if !defined(_WIN32)
volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_signals = 0;  // how many came

void Note(int sig) {
  g_signal = sig;
  g_signals = g_signals + 1;
}

void AppendLine(const std::string& file, const std::string& line) {
  std::ofstream(file, std::ios::binary | std::ios::app) << line << '\n';
}

// The step await-signal: returns the exit code to end with, or -1 to go
// on with the next step.
int AwaitSignal(const std::string& events) {
  const bool first = !std::ifstream(events).good();
  AppendLine(events, "started");
  if (!first) {
    AppendLine(events, "ended");
    return -1;
  }
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction act {};
    act.sa_handler = Note;
    sigaction(sig, &act, nullptr);
  }
  for (int tenths = 0; g_signal == 0 && tenths < 600; ++tenths) {
    const timespec pause{0, 100'000'000};
    nanosleep(&pause, nullptr);
  }
  if (g_signal == 0) {
    AppendLine(events, "no signal");
    return 1;
  }
  const int sig = g_signal;
  AppendLine(events, "signal " + std::to_string(sig));
  for (int hundredths = 0; hundredths < 33; ++hundredths) {
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  for (int more = 1; more < g_signals; ++more) {
    AppendLine(events, "signal " + std::to_string(g_signal));
  }
  AppendLine(events, "ended");
  return 128 + sig;
}
#endif

int Script(int argc, char** argv, std::ifstream& steps) {
  {
    std::ofstream calls("calls.txt", std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) {
      calls << argv[i] << (i + 1 < argc ? " " : "");
    }
    calls << '\n';
  }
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
    } else if (step == "rename") {
      std::string from;
      std::string to;
      words >> from >> to;
      std::rename(from.c_str(), to.c_str());
    } else if (step == "copy") {
      std::string from;
      std::string to;
      words >> from >> to;
      std::ifstream in(from, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      std::ofstream(to, std::ios::binary | std::ios::trunc) << bytes;
    } else if (step == "truncate") {
      std::string file;
      std::uintmax_t size = 0;
      words >> file >> size;
      std::error_code ignored;
      std::filesystem::resize_file(file, size, ignored);
    } else if (step == "exit") {
      int code = 0;
      words >> code;
      return code;
    } else if (step == "run") {
      std::string rc_file;
      std::string out;
      words >> rc_file >> out;
      std::vector<std::string> program;
      // Backslashes are a Windows path's own: nothing is escaped.
      for (std::string w; words >> std::quoted(w, '"', '\0');) {
        program.push_back(w);
      }
      const int rc = Run(program, out);
      std::ofstream(rc_file, std::ios::binary) << rc << '\n';
#if !defined(_WIN32)
    } else if (step == "await-signal") {
      std::string events;
      words >> events;
      const int rc = AwaitSignal(events);
      if (rc >= 0) {
        return rc;
      }
#endif
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc == 3 && mode == "--exit") {
    return std::atoi(argv[2]);
  }
  if (argc == 3 && mode == "--signal") {
    const int sig = std::atoi(argv[2]);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return 100;
  }
  if (argc == 3 && mode == "--print") {
    std::printf("%s\n", argv[2]);
    return 0;
  }
  if (argc >= 3 && mode == "--write-args") {
    return WriteArgs(argc, argv);
  }
  std::ifstream steps("rebuild.do", std::ios::binary);
  if (steps) {
    return Script(argc, argv, steps);
  }
  return Record(argc, argv);
}
