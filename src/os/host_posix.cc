#include "os/host_posix.h"

#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/host_posix_io.h"
#include "os/path.h"

namespace korvane {

namespace {

// ---------------------------------------------------------------------------
// The running executable.

std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return std::nullopt;
  }
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::optional<std::string> ExecutableFromProc() {
#if defined(__linux__)
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
#else
  return std::nullopt;
#endif
}

// argv[0] as the shell found it: a name with a '/' is a path, a bare name
// was found along PATH.
std::optional<std::string> ExecutableFromArgv0(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') {
    return std::nullopt;
  }
  const std::string name = argv0;
  if (name.find('/') != std::string::npos) {
    return RealPath(name);
  }
  const char* path_env = std::getenv("PATH");
  if (path_env == nullptr) {
    return std::nullopt;
  }
  for (const std::string& dir : posix::SearchFolders(path_env)) {
    const std::string candidate = dir + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return RealPath(candidate);
    }
  }
  return std::nullopt;
}

// A run is short and all its memory goes back when it ends. Giving freed
// memory back in the middle (the C library trims a heap whose free top has
// grown, and maps large blocks of their own) costs page-table work with
// every core that ran a reader thread, about a millisecond at the end of a
// parallel pass: the thresholds are set from the start to the highest that
// the C library's own adjustment reaches, so that freed memory is kept for
// the next allocation instead.
void KeepFreedMemory() {
#if defined(__GLIBC__)
  constexpr int kMapThreshold = 32 * 1024 * 1024;
  ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  ::mallopt(M_TRIM_THRESHOLD, 2 * kMapThreshold);
#endif
}

// Writes all of text to fd at once: each line leaves the program when it
// is printed, so that the output of a run that is killed shows how far it
// came, and a line waiting for the lock is seen while it waits. The reason
// when it failed; std::nullopt when it went out, or when a stop signal cut
// it short (a pipe that nobody reads): the run is ending then anyway.
std::optional<std::string> WriteStream(int fd, std::string_view text) {
  if (posix::WriteAll(fd, text) || errno == EINTR) {
    return std::nullopt;
  }
  return std::strerror(errno);
}

}  // namespace

PosixHost::PosixHost(int argc, char** argv) {
  // A write into a closed pipe then fails with EPIPE, which the run
  // reports, instead of ending the program unseen.
  ::signal(SIGPIPE, SIG_IGN);
  // A parent that ignores SIGCHLD (some daemons and hook runners do) would
  // have every child reaped unseen, its exit code lost; the rebuild
  // program's children get the default back as well.
  ::signal(SIGCHLD, SIG_DFL);
  KeepFreedMemory();
  for (int i = 0; i < argc; ++i) {
    args_.emplace_back(argv[i] != nullptr ? argv[i] : "");
  }
  std::optional<std::string> self = ExecutableFromProc();
  if (!self) {
    self = ExecutableFromArgv0(argc > 0 ? argv[0] : nullptr);
  }
  if (args_.empty()) {
    args_.push_back(self.value_or(""));
  } else if (self) {
    args_[0] = *self;
  }
}

void PosixHost::Write(std::string_view text) {
  if (ReportToError()) {
    WriteStandardError(text);
    return;
  }
  WriteStandardOutput(text);
}

void PosixHost::WriteStandardOutput(std::string_view text) {
  if (const std::optional<std::string> failed =
          WriteStream(STDOUT_FILENO, text)) {
    stdout_failed_ = true;
    NoteOutputFailed("standard output", *failed);
  }
}

void PosixHost::WriteStandardError(std::string_view text) {
  if (const std::optional<std::string> failed =
          WriteStream(STDERR_FILENO, text)) {
    NoteOutputFailed("standard error", *failed);
  }
}

bool PosixHost::FlushOutput() { return !stdout_failed_; }

void PosixHost::CatchStopSignals() { posix::CatchStopSignals(); }

std::optional<Host::Interruption> PosixHost::Interrupted() {
  const int sig = posix::StopSignal();
  if (sig == 0) {
    return std::nullopt;
  }
  const char* name = ::strsignal(sig);
  return Interruption{name != nullptr ? name : "signal " + std::to_string(sig),
                      128 + sig};
}

DateTime PosixHost::CurrentDateTime() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  const std::time_t secs = ts.tv_sec;
  ::localtime_r(&secs, &tm);
  DateTime dt;
  dt.year = tm.tm_year + 1900;
  dt.month = tm.tm_mon + 1;
  dt.day = tm.tm_mday;
  dt.day_of_week = tm.tm_wday;  // 0 is Sunday
  dt.hour = tm.tm_hour;
  dt.minute = tm.tm_min;
  dt.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
  dt.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return dt;
}

void PosixHost::Pause(std::chrono::milliseconds pause) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count();
  struct timespec left {
    static_cast<std::time_t>(ns / 1'000'000'000),
        static_cast<long>(ns % 1'000'000'000)
  };
  // A signal cuts the sleep short; the rest is slept.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

const std::vector<std::string>& PosixHost::Arguments() { return args_; }

std::string PosixHost::CurrentDirectory() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::char_traits<char>::length(buf.data()));
      break;
    }
    if (errno != ERANGE) {
      // The current directory was removed or cannot be read; the root is
      // the only directory that is sure to exist.
      return "/";
    }
    buf.resize(buf.size() * 2);
  }
  if (buf.empty() || buf.back() != '/') {
    buf += '/';
  }
  return buf;
}

std::string PosixHost::SystemConfigDirectory() {
  std::string prefix = KORVANE_INSTALL_PREFIX;
  while (!prefix.empty() && prefix.back() == '/') {
    prefix.pop_back();
  }
  if (prefix.empty() || prefix == "/usr") {
    return "/etc/";
  }
  return prefix + "/etc/";
}

std::optional<std::string> PosixHost::LocateFile(
    std::string_view name, const std::vector<std::string>& dirs) {
  const std::string cwd = CurrentDirectory();
  return FindInDirectories(name, dirs, [&cwd](const std::string& candidate) {
    std::optional<std::string> found = posix::ResolveOnDisk(candidate, cwd);
    struct stat st;
    if (found && ::stat(found->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      return found;
    }
    return std::optional<std::string>();
  });
}

}  // namespace korvane
