// Runs under signals and what a parent leaves set, as service managers,
// watchdogs, cron wrappers and tossers' hooks start Korvane: a signal is
// passed on to the rebuild program, which is waited for with the lock held;
// an ignored SIGCHLD and a closed pipe change nothing but what they must;
// the report leaves the program line by line. POSIX only: Windows has no
// signals to send to one process alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "completion_fixture.h"
#include "e2e_harness.h"

#if !defined(_WIN32)
extern char** environ;

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using Clock = std::chrono::steady_clock;

// A korvane started and not yet waited for, so that the test can signal it
// while it runs. Its standard output and error go to the given descriptors
// (files of capture_ when none are given); killed, with its group, if the
// test ends before it did.
class Started {
 public:
  struct Options {
    int stdout_fd = -1;
    bool ignore_sigchld = false;
    bool ignore_sighup = false;  // as nohup starts it
    // When set: the path of a terminal (the secondary side of a pseudo
    // terminal), which becomes the run's controlling terminal and standard
    // input, its session's foreground.
    const char* terminal = nullptr;
  };

  Started(const fs::path& cwd, const std::vector<std::string>& args,
          const Options& options) {
    std::vector<std::string> store = {KorvaneExe().string()};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : store) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string out = (capture_.Path() / "stdout").string();
    const std::string err = (capture_.Path() / "stderr").string();
    pid_ = fork();
    if (pid_ == 0) {
      if (options.terminal != nullptr) {
        setsid();
      }
      const int in = options.terminal != nullptr
                         ? open(options.terminal, O_RDWR)
                         : open("/dev/null", O_RDONLY);
      if (options.terminal != nullptr && ioctl(in, TIOCSCTTY, 0) != 0) {
        _exit(125);
      }
      const int o = options.stdout_fd >= 0
                        ? options.stdout_fd
                        : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || o < 0 || e < 0 || chdir(cwd.c_str()) != 0) {
        _exit(126);
      }
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      if (options.terminal == nullptr) {
        setpgid(0, 0);
      }
      // Ignored signals stay ignored across execve.
      if (options.ignore_sigchld) {
        signal(SIGCHLD, SIG_IGN);
      }
      if (options.ignore_sighup) {
        signal(SIGHUP, SIG_IGN);
      }
      execve(argv[0], argv.data(), environ);
      _exit(127);
    }
    if (options.terminal == nullptr) {
      setpgid(pid_, pid_);
    }
  }

  ~Started() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      Wait();
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  void Signal(int sig) const { ASSERT_EQ(kill(pid_, sig), 0); }

  // Waits for the end (killing it after a minute); returns the exit code,
  // or -1 when it was ended by a signal.
  int Wait() {
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "korvane did not end";
        kill(-pid_, SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  [[nodiscard]] std::string Out() const { return capture_.Read("stdout"); }
  [[nodiscard]] std::string Err() const { return capture_.Read("stderr"); }

 private:
  TempDir capture_;
  pid_t pid_ = -1;
};

// Waits up to half a minute for done(); false when it never was.
template <typename Done>
bool AwaitTrue(Done done) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Reads from fd until the text read so far holds want, for up to ten
// seconds; returns what was read.
std::string ReadUntil(int fd, const std::string& want) {
  std::string got;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (got.find(want) == std::string::npos && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) == 1) {
      char buf[4096];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) {
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
  }
  return got;
}

std::string ReadToEnd(int fd) {
  std::string got;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Holds the lock on a file as another run would.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void Release() {
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_;
};

class SignalTest : public CompletionTest {
 protected:
  // The rebuild program is the child stand-in, waiting for a signal: one
  // call however long the stand-in's path is.
  void AwaitingRebuild() const {
    dir_.Write("korvane.ini", std::string("Command=") + CHILD_STAND_IN +
                                  "\nMaxAreas=10\nMaxLength=32767\n");
    dir_.Write("rebuild.do", "await-signal events.txt\n");
  }

  [[nodiscard]] std::vector<std::string> Events() const {
    return FileLines(dir_.Read("events.txt"));
  }

  // Starts a run whose report goes into a pipe while another run holds the
  // log's lock, reads the report up to the line saying that it waits (which
  // must come while it waits), does meanwhile, and reads the rest. The
  // report, and the run's exit code in *exit_code.
  std::string ReportOfAWaitingRun(
      const std::function<void(Started&)>& meanwhile, int* exit_code) const {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    Started run(dir_.Path(), kRunArgs, {.stdout_fd = fds[1]});
    close(fds[1]);
    const std::string waiting = "Waiting for another Korvane run on SEAL.LOG\n";
    std::string out = ReadUntil(fds[0], waiting);
    EXPECT_THAT(out, HasSubstr(waiting));
    meanwhile(run);
    out += ReadToEnd(fds[0]);
    close(fds[0]);
    *exit_code = run.Wait();
    return out;
  }

  // The names of what the run left in its folder.
  [[nodiscard]] std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_.Path())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
};

struct StopSignalCase {
  int sig;
  const char* name;
};

void PrintTo(const StopSignalCase& c, std::ostream* os) { *os << c.name; }

class StopSignalTest : public SignalTest,
                       public testing::WithParamInterface<StopSignalCase> {};

// The signal reaches the rebuild program, which ends in its own time; till
// then the first run keeps the lock, so that a second run started at once
// does not begin its own rebuild of the same areas. The first writes no
// entry; the second, which rebuilt them, does.
TEST_P(StopSignalTest, IsPassedOnAndTheLockKeptUntilTheRebuildEnded) {
  AwaitingRebuild();
  Started first(dir_.Path(), kRunArgs, {});
  ASSERT_TRUE(AwaitTrue([&] { return dir_.Exists("events.txt"); }));
  first.Signal(GetParam().sig);
  Started second(dir_.Path(), kRunArgs, {});
  EXPECT_EQ(first.Wait(), 128 + GetParam().sig) << first.Out();
  const std::vector<std::string> lines = Lines(first.Out());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            std::string("Error: interrupted (") + GetParam().name + ")");
  EXPECT_THAT(lines, Not(Contains("Done.")));
  EXPECT_EQ(second.Wait(), 0) << second.Out();
  EXPECT_THAT(Events(),
              ElementsAre("started", "signal " + std::to_string(GetParam().sig),
                          "ended", "started", "ended"));
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         testing::Values(StopSignalCase{SIGTERM, "Terminated"},
                                         StopSignalCase{SIGHUP, "Hangup"},
                                         StopSignalCase{SIGINT, "Interrupt"}),
                         [](const auto& c) {
                           return std::string(c.param.name);
                         });

// Ctrl-C typed at the terminal reaches the whole foreground, the rebuild
// program included: the run passes on nothing more, so that the program
// sees one SIGINT, as it would without Korvane.
TEST_F(SignalTest, CtrlCAtTheTerminalReachesTheRebuildProgramOnce) {
  const int primary = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(primary, 0);
  ASSERT_EQ(grantpt(primary), 0);
  ASSERT_EQ(unlockpt(primary), 0);
  const std::string secondary = ptsname(primary);
  AwaitingRebuild();
  Started run(dir_.Path(), kRunArgs, {.terminal = secondary.c_str()});
  ASSERT_TRUE(AwaitTrue([&] { return dir_.Exists("events.txt"); }));
  ASSERT_EQ(write(primary, "\x03", 1), 1);
  EXPECT_EQ(run.Wait(), 130) << run.Out();
  close(primary);
  EXPECT_EQ(Lines(run.Out()).back(), "Error: interrupted (Interrupt)");
  EXPECT_THAT(Events(), ElementsAre("started", "signal 2", "ended"));
  EXPECT_EQ(Log(), kNews);
}

// A run started by nohup goes on regardless of SIGHUP, and passes on
// nothing; a later SIGTERM still ends it as any.
TEST_F(SignalTest, SighupThatTheParentIgnoredStaysIgnored) {
  AwaitingRebuild();
  Started run(dir_.Path(), kRunArgs, {.ignore_sighup = true});
  ASSERT_TRUE(AwaitTrue([&] { return dir_.Exists("events.txt"); }));
  run.Signal(SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 143) << run.Out();
  EXPECT_THAT(Events(), ElementsAre("started", "signal 15", "ended"));
  EXPECT_EQ(Log(), kNews);
}

// A run waiting for another run's lock ends at once on a signal, having
// started nothing.
TEST_F(SignalTest, SignalEndsTheWaitForTheLock) {
  HeldLock lock(dir_.Path() / "SEAL.LOG");
  int exit_code = 0;
  const std::string out = ReportOfAWaitingRun(
      [](Started& run) { run.Signal(SIGTERM); }, &exit_code);
  EXPECT_EQ(exit_code, 143);
  EXPECT_EQ(Lines(out).back(), "Error: interrupted (Terminated)");
  EXPECT_THAT(Calls(), IsEmpty());
  EXPECT_EQ(Log(), kNews);
}

// Each report line leaves the program when it is printed: a script reading
// the report from a pipe sees that the run waits while it waits.
TEST_F(SignalTest, ReportIsReadLineByLineFromAPipe) {
  HeldLock lock(dir_.Path() / "SEAL.LOG");
  int exit_code = -1;
  const std::string out =
      ReportOfAWaitingRun([&](Started&) { lock.Release(); }, &exit_code);
  EXPECT_EQ(exit_code, 0) << out;
  EXPECT_THAT(Lines(out), Contains("Done."));
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
}

// A signal while a /w file is written beside its target removes it; the
// target stays as it was. The run is held in the middle of its command
// lines by a report that nobody reads: every area exceeds MaxLength, and
// its warning goes into a pipe that fills.
TEST_F(SignalTest, SignalWhileWritingRemovesTheTemporaryFile) {
  dir_.Write("korvane.ini", "Command=" + kRebuild + "\nMaxLength=8\n");
  std::string names;
  for (int i = 0; i < 16000; ++i) {
    names += "AREA_NAME_LONGER_THAN_THE_LIMIT_" + std::to_string(i) + "\n";
  }
  dir_.Write("RUNFB.DAT", names);
  dir_.Write("OUT.BAT", "old\n");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Started run(dir_.Path(), {"RUNFB.DAT", "/wOUT.BAT"}, {.stdout_fd = fds[1]});
  close(fds[1]);
  const auto temporary = [&] {
    for (const std::string& name : Entries()) {
      if (name.starts_with(".korvane-")) {
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(AwaitTrue(temporary));
  run.Signal(SIGTERM);
  const std::string out = ReadToEnd(fds[0]);
  close(fds[0]);
  EXPECT_EQ(run.Wait(), 143);
  EXPECT_EQ(Lines(out).back(), "Error: interrupted (Terminated)");
  EXPECT_FALSE(temporary());
  EXPECT_EQ(dir_.Read("OUT.BAT"), "old\n");
}

// A /w FIFO that nobody reads holds the run in its open: a signal still
// ends it.
TEST_F(SignalTest, SignalEndsAWaitForAFifoReader) {
  ASSERT_EQ(mkfifo((dir_.Path() / "OUT.BAT").c_str(), 0600), 0);
  Started run(dir_.Path(), kWriteArgs, {});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 143);
  EXPECT_EQ(Lines(run.Out()).back(), "Error: interrupted (Terminated)");
  EXPECT_EQ(Log(), kNews);
}

// A parent that ignores SIGCHLD would have the rebuild program reaped
// unseen: its exit code must still be read.
TEST_F(SignalTest, IgnoredSigchldLosesNoExitCode) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    dir_.Write("SEAL.LOG", kNews);
    Rebuild(fails ? "exit 7\n" : "", "");
    Started run(dir_.Path(), kRunArgs, {.ignore_sigchld = true});
    if (fails) {
      EXPECT_EQ(run.Wait(), 1);
      EXPECT_THAT(Lines(run.Out()),
                  Contains("Error: " + kRebuild + " ended with exit code 7"));
      EXPECT_EQ(Log(), kNews);
    } else {
      EXPECT_EQ(run.Wait(), 0) << run.Out();
      EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
    }
  }
}

// A report into a pipe that nobody reads any more is a failed write,
// reported on standard error; the run starts nothing and marks nothing
// done.
TEST_F(SignalTest, ReportIntoAClosedPipeIsAWriteFailure) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  Started run(dir_.Path(), kRunArgs, {.stdout_fd = fds[1]});
  close(fds[1]);
  EXPECT_EQ(run.Wait(), 3);
  EXPECT_THAT(Lines(run.Err()),
              ElementsAre("Error: unable to write standard output (Broken "
                          "pipe)"));
  EXPECT_THAT(Calls(), IsEmpty());
  EXPECT_EQ(Log(), kNews);
}

}  // namespace
}  // namespace korvane::e2e
#endif
