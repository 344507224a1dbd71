// The completion tests about runs that exclude each other: a run gives up
// on a lock another run keeps, waits for one that ends, and the dry run
// takes none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "os/windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "completion_fixture.h"
#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// --- Runs exclude each other -------------------------------------------------

// Holds the exclusive lock on a file, as another run would: on Windows the
// byte at 2^63 - 1 that every run locks.
#if defined(_WIN32)
class HeldLock {
 public:
  // Opening with all three sharing modes leaves the file usable by the program under test, so that
  // only the byte lock below stands in its way. OPEN_EXISTING makes a missing log a failure
  // instead of creating an empty one.
  explicit HeldLock(const fs::path& path)
      : h_(CreateFileW(path.wstring().c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr)) {
    EXPECT_NE(h_, INVALID_HANDLE_VALUE);
    // The two halves join to 0x7FFFFFFFFFFFFFFF. Windows refuses reads and writes of a locked
    // range, so a byte far beyond the log's end leaves its text readable while the lock is held.
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFF;
    where.OffsetHigh = 0x7FFFFFFF;
    EXPECT_TRUE(LockFileEx(h_,
                           LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                           0, 1, 0, &where));
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  // Closing the handle gives up the lock. A test may call this before the destructor does; the
  // reset handle makes the second call do nothing.
  void Release() {
    if (h_ != INVALID_HANDLE_VALUE) {
      CloseHandle(h_);
      h_ = INVALID_HANDLE_VALUE;
    }
  }

 private:
  HANDLE h_;
};
#else
class HeldLock {
 public:
  // O_CLOEXEC matters here: a flock belongs to the open file description, so a copy inherited by a
  // started program would keep the lock alive after Release() closed this one.
  explicit HeldLock(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    // LOCK_NB turns a lock that is already taken into a failed check instead of a test that hangs.
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void Release() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_;
};
#endif

TEST_F(CompletionTest, RunGivesUpOnALockAnotherRunKeeps) {
  HeldLock lock(dir_.Path() / "SEAL.LOG");
  RunOptions options;
  // This program's settings come from korvane_short_lock.ini, which the fixture writes beside
  // korvane.ini.
  options.program = SHORT_LOCK_KORVANE;
  const RunResult r = Korvane(kWriteArgs, options);
  EXPECT_EQ(r.exit_code, 5) << r.out;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[2], "Waiting for another Korvane run on SEAL.LOG");
  EXPECT_EQ(lines[3], "Error: SEAL.LOG is in use by another run");
  EXPECT_EQ(Log(), kNews);
  EXPECT_FALSE(dir_.Exists("OUT.BAT"));
}

TEST_F(CompletionTest, DryRunTakesNoLock) {
  HeldLock lock(dir_.Path() / "SEAL.LOG");
  RunOptions options;
  // With the short wait, a dry run that did try to lock would show the waiting line and end with
  // code 5, as in the test above.
  options.program = SHORT_LOCK_KORVANE;
  std::vector<std::string> args = kWriteArgs;
  args.emplace_back("--dry-run");
  const RunResult r = Korvane(args, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("Waiting for another Korvane run")));
  EXPECT_THAT(Lines(r.out), Contains("Done."));
  EXPECT_EQ(Log(), kNews);
  EXPECT_FALSE(dir_.Exists("OUT.BAT"));
}

TEST_F(CompletionTest, RunWaitsUntilTheOtherRunEnds) {
  // Taken before the thread starts, so the run is certain to meet a held lock if it gets there
  // within the 700 ms.
  HeldLock lock(dir_.Path() / "SEAL.LOG");
  std::thread release([&lock] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    lock.Release();
  });
  const RunResult r = Korvane(kWriteArgs);
  // Joined before any ASSERT can return early: destroying a thread that is still joinable ends the
  // whole test program.
  release.join();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], "Waiting for another Korvane run on SEAL.LOG");
  EXPECT_EQ(lines[3], "Loading/Sorting....");
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
}

TEST_F(CompletionTest, SecondRunStartedDuringARebuildWaitsForTheFirst) {
  // The rebuild program starts a second run on the same log and records
  // how it ended: it must find the log locked.
  Rebuild(std::string("'") + SHORT_LOCK_KORVANE +
              "' RUNFB.DAT /wSECOND.BAT /TNSEAL /TLSEAL.LOG /AFAREA.DAT "
              "> second.out; echo $? > second.rc\n",
          std::string("run second.rc second.out \"") + SHORT_LOCK_KORVANE +
              "\" RUNFB.DAT /wSECOND.BAT /TNSEAL /TLSEAL.LOG /AFAREA.DAT\n");
  const RunResult r = Korvane(kRunArgs);
  // The script's last command is an echo, so the rebuild counts as successful although the second
  // run inside it failed.
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The first run waits for its rebuild program, which waits for the second run. Only the second
  // run's giving up, with code 5, lets both finish.
  EXPECT_EQ(dir_.Read("second.rc"), "5\n") << dir_.Read("second.out");
  EXPECT_FALSE(dir_.Exists("SECOND.BAT"));
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
}

}  // namespace
}  // namespace korvane::e2e
