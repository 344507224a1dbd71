// The POSIX host's child programs: started without a shell, waited for.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "os/arguments.h"
#include "os/host_posix.h"
#include "os/host_posix_io.h"

// Not declared by every system's headers.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace korvane {

namespace {

// A child that could not be started, with the system's reason.
ChildResult NotStarted(int err) {
  ChildResult result;
  result.reason = std::strerror(err);
  return result;
}

// The child's argv: program, then the words, then the null pointer.
std::vector<char*> ArgumentVector(const std::string& program,
                                  std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  return argv;
}

// Starts program (searched for in PATH unless it names a folder) with
// argv and the signal mask mask; 0, or the system's error.
int Spawn(const std::string& program, const std::vector<char*>& argv,
          const sigset_t& mask, pid_t* pid) {
  // The child gets the default action for SIGPIPE back, which this
  // program ignores for itself, and the signal mask this program was
  // given.
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  sigset_t defaults;
  ::sigemptyset(&defaults);
  ::sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  ::posix_spawnattr_setsigmask(&attr, &mask);
  ::posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int err = program.find('/') != std::string::npos
                      ? ::posix_spawn(pid, program.c_str(), nullptr, &attr,
                                      argv.data(), environ)
                      : ::posix_spawnp(pid, program.c_str(), nullptr, &attr,
                                       argv.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  return err;
}

// Waits for the child pid to end and reaps it; its wait status in *status.
// False when it could not be reaped.
bool WaitForChild(pid_t pid, posix::ChildSignals& signals, int* status) {
  // Waited for without being reaped, so that a stop signal that comes
  // meanwhile is passed on to this child and never to a process that took
  // its number after it.
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  } while (r < 0 && errno == EINTR);
  signals.Ended();
  pid_t reaped;
  do {
    reaped = ::waitpid(pid, status, 0);
  } while (reaped < 0 && errno == EINTR);
  return reaped >= 0;
}

// What the child's wait status says of its end.
ChildResult ChildEnded(int status) {
  if (WIFEXITED(status)) {
    return {true, WEXITSTATUS(status)};
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = ::strsignal(sig);
    return {true,
            128 + sig,
            {},
            name != nullptr ? name : "signal " + std::to_string(sig)};
  }
  return {true, 1};
}

}  // namespace

ChildResult PosixHost::StartChild(const std::string& program,
                                  const std::string& tail) {
  if (program.empty()) {
    return NotStarted(ENOENT);
  }
  // No shell is involved: every word reaches the child as it stands, so an
  // area name such as "A;touch X" is one argument and nothing more.
  std::vector<std::string> words = SplitAtBlanks(tail);
  const std::vector<char*> argv = ArgumentVector(program, words);

  // The stop signals are held back from here until the child is known,
  // so that each one either keeps the child from being started or reaches
  // it.
  posix::ChildSignals signals;
  if (posix::StopSignal() != 0) {
    // The run is ending: nothing new is started.
    return NotStarted(EINTR);
  }
  pid_t pid;
  const int err = Spawn(program, argv, signals.MaskBefore(), &pid);
  if (err != 0) {
    return NotStarted(err);
  }
  signals.Running(pid);
  int status = 0;
  if (!WaitForChild(pid, signals, &status)) {
    return {true, 1};
  }
  return ChildEnded(status);
}

namespace {

// 0 when file is a regular file the user may execute, else the errno that
// starting it gives.
int ExecutableError(const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) {
    return errno;
  }
  if (!S_ISREG(st.st_mode)) {
    return EACCES;
  }
  return ::access(file.c_str(), X_OK) == 0 ? 0 : errno;
}

}  // namespace

std::string PosixHost::WhyNotStartable(const std::string& program) {
  if (program.empty()) {
    return std::strerror(ENOENT);
  }
  if (program.find('/') != std::string::npos) {
    const int err = ExecutableError(program);
    return err == 0 ? std::string() : std::strerror(err);
  }
  // Searched as posix_spawnp searches: a file found but not executable
  // gives "Permission denied" unless one further along PATH is.
  const char* path_env = std::getenv("PATH");
  const std::string_view search =
      path_env != nullptr ? path_env : "/bin:/usr/bin";
  int err = ENOENT;
  for (const std::string& dir : posix::SearchFolders(search)) {
    const int e = ExecutableError(dir + program);
    if (e == 0) {
      return {};
    }
    if (e == EACCES) {
      err = EACCES;
    }
  }
  return std::strerror(err);
}

}  // namespace korvane
