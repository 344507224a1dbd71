#include "e2e_harness.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "os/fake_host.h"

extern char** environ;

namespace korvane::e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string templ =
      (fs::temp_directory_path() / "korvane-e2e-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path TempDir::Write(const std::string& relative,
                        const std::string& bytes) const {
  const fs::path p = path_ / relative;
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream f(path_ / relative, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string& relative) const {
  return fs::exists(path_ / relative);
}

fs::path KorvaneExe() { return fs::path(KORVANE_EXE); }

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

RunResult RunProgram(const fs::path& cwd, const std::vector<std::string>& args,
                     const std::string& program) {
  RunOptions options;
  options.program = program;
  return RunProgram(cwd, args, options);
}

namespace {

// Waits for pid; kills its process group once timeout (when not zero) has
// passed. Returns the wait status; *timed_out tells whether it was killed.
int WaitWithTimeout(pid_t pid, std::chrono::milliseconds timeout,
                    bool* timed_out) {
  *timed_out = false;
  int status = 0;
  if (timeout.count() <= 0) {
    while (waitpid(pid, &status, 0) < 0) {
    }
    return status;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  long pause_ns = 100'000;  // grows to 10 ms: quick runs end quickly
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      *timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0) {
      }
      return status;
    }
    const timespec pause{0, pause_ns};
    nanosleep(&pause, nullptr);
    pause_ns = std::min(pause_ns * 2, 10'000'000L);
  }
}

}  // namespace

RunResult RunProgram(const fs::path& cwd, const std::vector<std::string>& args,
                     const RunOptions& options) {
  const std::string exe =
      options.program.empty() ? KorvaneExe().string() : options.program;
  TempDir capture;
  const std::string out_path = (capture.path() / "stdout").string();
  const std::string err_path = (capture.path() / "stderr").string();

  std::vector<std::string> argv_store;
  argv_store.push_back(exe);
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_store) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);

  // Change directory in the child only: posix_spawn has no chdir action
  // before glibc 2.29's non-portable extension, so fork.
  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out =
        options.stdout_fd >= 0
            ? options.stdout_fd
            : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) {
      _exit(126);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(options.screen ? out : err, 2);
    // A group of its own, so that a timeout also ends the programs it
    // started.
    setpgid(0, 0);
    if (options.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);  // stays ignored across execve
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        _exit(126);
      }
    }
    execve(exe.c_str(), argv.data(), environ);
    _exit(127);
  }
  // Also from this side, so the group exists before any timeout can strike
  // (whichever of the two calls comes second fails harmlessly).
  setpgid(pid, pid);
  bool timed_out = false;
  const int status = WaitWithTimeout(pid, options.timeout, &timed_out);
  RunResult r;
  r.timed_out = timed_out;
  if (WIFEXITED(status)) {
    r.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  r.out = Slurp(out_path);
  r.err = Slurp(err_path);
  return r;
}

std::string SourceFile(const std::string& relative) {
  return Slurp(fs::path(KORVANE_SOURCE_DIR) / relative);
}

std::vector<std::string> Lines(const std::string& out) {
  return OutputLines(out);
}

std::string MaximusFixture(const std::string& relative) {
  return SourceFile("tests/fixtures/maximus/" + relative);
}

std::string Accepting(const std::string& file, const std::string& dir) {
  return "! 19 Dec 03:12:45 SEAL ACCEPTING " + file + " from 2:250/1 " + dir +
         "\r\n";
}

}  // namespace korvane::e2e
