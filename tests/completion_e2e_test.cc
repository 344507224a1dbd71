// The completion entry's promise, tried as a user would: "every file
// accepted up to here has been rebuilt or written out". Real files, real
// rebuild programs (shell scripts written by each test), real locks, pipes,
// FIFOs, private device nodes and, as root, a small private tmpfs that runs
// full. Every case checks the log's bytes, the /w target, the console lines
// and the exit code. On Windows the rebuild program is a stand-in told what
// to do by a file (no shell runs there), the lock is Windows' own, and the
// cases of links, FIFOs, device nodes, full disks and read errors, which
// need POSIX, are left out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <io.h>
#include "os/windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

const std::string kNews = Accepting("FNEWS351.ZIP", "D:\\FILES\\NEWS\\");
const std::string kUtils = Accepting("PKZ204G.EXE", "D:\\FILES\\UTILS\\");
const std::string kEntryPattern =
    ": [0-9][0-9] [A-Z][a-z][a-z] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] KVR  "
    "Korvane : [0-9]+ areas processed\r\n";

const std::vector<std::string> kWriteArgs = {
    "RUNFB.DAT", "/wOUT.BAT", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"};
const std::vector<std::string> kRunArgs = {"RUNFB.DAT", "/TNSEAL",
                                           "/TLSEAL.LOG", "/AFAREA.DAT"};

constexpr std::chrono::seconds kTimeout{60};

// The rebuild program as Command names it (and as the /w lines show it).
#if defined(_WIN32)
const std::string kRebuild = ".\\rebuild";
#else
const std::string kRebuild = "./rebuild.sh";
#endif

// The lines of a file the test programs wrote, each ending in a line feed.
std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

class CompletionTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("FAREA.DAT", Fixture("dos-style/FArea.Dat"));
    dir_.Write("RUNFB.DAT", "");
    dir_.Write("SEAL.LOG", kNews);
    dir_.Write("korvane.ini", "Command=" + kRebuild + "\nMaxAreas=10\n");
#if defined(_WIN32)
    fs::copy_file(CHILD_STAND_IN, dir_.path() / "rebuild.exe");
#endif
    Rebuild("", "");
  }

  // The rebuild program: records its arguments in calls.txt, then runs
  // the shell text body (POSIX) or carries out the stand-in's steps
  // (Windows).
  void Rebuild(const std::string& body, const std::string& steps) const {
    if (kWindows) {
      dir_.Write("rebuild.do", steps);
      return;
    }
    const fs::path p = dir_.Write(
        "rebuild.sh", "#!/bin/sh\necho \"$@\" >> calls.txt\n" + body);
    fs::permissions(p, fs::perms::owner_all);
  }

  RunResult Korvane(const std::vector<std::string>& args,
                    RunOptions options = {}) const {
    if (options.timeout.count() == 0) {
      options.timeout = kTimeout;
    }
    RunResult r = RunProgram(dir_.path(), args, options);
    EXPECT_EQ(r.signal, 0) << r.err;
    return r;
  }

  [[nodiscard]] std::string Log() const { return dir_.Read("SEAL.LOG"); }
  [[nodiscard]] std::vector<std::string> Calls() const {
    return FileLines(dir_.Read("calls.txt"));
  }

  // True when log is before followed by exactly one completion entry.
  // std::regex: GoogleTest's own on Windows knows no bracket classes.
  static bool EntryAfter(const std::string& log, const std::string& before) {
    static const std::regex kEntry(kEntryPattern);
    return log.compare(0, before.size(), before) == 0 &&
           std::regex_match(log.substr(before.size()), kEntry);
  }

  TempDir dir_;
};

// --- Files accepted during the run ----------------------------------------

TEST_F(CompletionTest, FileAcceptedDuringARebuildIsFoundByTheNextRun) {
  // The tosser accepts a file for UTILS while the rebuild of NEWS runs.
  dir_.Write("added.txt", kUtils);
  Rebuild("if [ -f added.txt ]; then cat added.txt >> SEAL.LOG; "
          "rm added.txt; fi\n",
          "append-once added.txt SEAL.LOG\n");
  const RunResult first = Korvane(kRunArgs);
  EXPECT_EQ(first.exit_code, 1) << first.out;
  const std::vector<std::string> lines = Lines(first.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "Warning: SEAL.LOG grew during the run; no completion entry "
            "written");
  EXPECT_EQ(lines.back(), "Done.");
  EXPECT_EQ(Log(), kNews + kUtils);

  const RunResult second = Korvane(kRunArgs);
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_THAT(Calls(), ElementsAre("NEWS", "NEWS UTILS"));
  EXPECT_TRUE(EntryAfter(Log(), kNews + kUtils)) << Log();
}

TEST_F(CompletionTest, HalfWrittenLastLineIsReadAgainOnceComplete) {
  // The tosser had written "...D:\FILES\UT" when the scan read the log;
  // the rest of the line comes while the rebuild runs.
  const std::string half = kUtils.substr(0, kUtils.find("UTILS") + 2);
  dir_.Write("SEAL.LOG", kNews + half);
  dir_.Write("added.txt", kUtils.substr(half.size()));
  Rebuild("if [ -f added.txt ]; then cat added.txt >> SEAL.LOG; "
          "rm added.txt; fi\n",
          "append-once added.txt SEAL.LOG\n");
  const RunResult first = Korvane(kRunArgs);
  EXPECT_EQ(first.exit_code, 1) << first.out;
  EXPECT_THAT(Lines(first.out),
              Contains("Warning: SEAL.LOG grew during the run; no completion "
                       "entry written"));
  EXPECT_EQ(Log(), kNews + kUtils);

  const RunResult second = Korvane(kRunArgs);
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_THAT(Calls(), ElementsAre("NEWS", "NEWS UTILS"));
  EXPECT_TRUE(EntryAfter(Log(), kNews + kUtils)) << Log();
}

TEST_F(CompletionTest, OtherProgramsWritingDuringTheRunDoNotMatter) {
  const std::string other = "  19 Dec 03:13:00 BINK Outbound call done\r\n";
  dir_.Write("added.txt", other);
  Rebuild("cat added.txt >> SEAL.LOG\n", "append added.txt SEAL.LOG\n");
  const RunResult r = Korvane(kRunArgs);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(EntryAfter(Log(), kNews + other)) << Log();
}

// --- A rebuild that failed or could not start ------------------------------

TEST_F(CompletionTest, FailedRebuildIsRetriedAfterTheCommandIsFixed) {
  const std::string typo = kWindows ? ".\\rebuld" : "./rebuld.sh";
  dir_.Write("korvane.ini", "Command=" + typo + "\n");
  const RunResult first = Korvane(kRunArgs);
  EXPECT_EQ(first.exit_code, 1) << first.out;
  EXPECT_THAT(Lines(first.out),
              Contains(testing::StartsWith("Error: unable to start " + typo)));
  EXPECT_EQ(Lines(first.out).back(), "Done.");
  EXPECT_EQ(Log(), kNews);

  Rebuild("exit 3\n", "exit 3\n");
  dir_.Write("korvane.ini", "Command=" + kRebuild + "\n");
  const RunResult failing = Korvane(kRunArgs);
  EXPECT_EQ(failing.exit_code, 1) << failing.out;
  EXPECT_EQ(Log(), kNews);

  Rebuild("", "");
  const RunResult fixed = Korvane(kRunArgs);
  EXPECT_EQ(fixed.exit_code, 0) << fixed.out;
  EXPECT_THAT(Calls(), ElementsAre("NEWS", "NEWS"));
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
}

// --- Runs exclude each other -------------------------------------------------

// Holds the exclusive lock on a file, as another run would: on Windows the
// byte at 2^63 - 1 that every run locks.
#if defined(_WIN32)
class HeldLock {
 public:
  explicit HeldLock(const fs::path& path)
      : h_(CreateFileW(path.wstring().c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr)) {
    EXPECT_NE(h_, INVALID_HANDLE_VALUE);
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFF;
    where.OffsetHigh = 0x7FFFFFFF;
    EXPECT_TRUE(LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                           0, 1, 0, &where));
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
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
  explicit HeldLock(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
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
  HeldLock lock(dir_.path() / "SEAL.LOG");
  RunOptions options;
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
  HeldLock lock(dir_.path() / "SEAL.LOG");
  RunOptions options;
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
  HeldLock lock(dir_.path() / "SEAL.LOG");
  std::thread release([&lock] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    lock.Release();
  });
  const RunResult r = Korvane(kWriteArgs);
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
          std::string("run second.rc second.out ") + SHORT_LOCK_KORVANE +
              " RUNFB.DAT /wSECOND.BAT /TNSEAL /TLSEAL.LOG /AFAREA.DAT\n");
  const RunResult r = Korvane(kRunArgs);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(dir_.Read("second.rc"), "5\n") << dir_.Read("second.out");
  EXPECT_FALSE(dir_.Exists("SECOND.BAT"));
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
}

// --- Write mode ---------------------------------------------------------------

// The write end of a pipe whose read end is closed: nobody will ever read.
int ClosedPipe() {
#if defined(_WIN32)
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) {
    return -1;
  }
  CloseHandle(read_end);
  return _open_osfhandle(reinterpret_cast<intptr_t>(write_end), 0);
#else
  int fds[2];
  if (::pipe(fds) != 0) {
    return -1;
  }
  ::close(fds[0]);
  return fds[1];
#endif
}

void CloseFd(int fd) {
#if defined(_WIN32)
  _close(fd);
#else
  ::close(fd);
#endif
}

TEST_F(CompletionTest, StandardOutputIntoAClosedPipeIsAWriteFailure) {
  const int pipe = ClosedPipe();
  ASSERT_GE(pipe, 0);
  RunOptions options;
  options.stdout_fd = pipe;
  const RunResult r = Korvane(
      {"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"}, options);
  CloseFd(pipe);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(Log(), kNews);
}

#if !defined(_WIN32)
TEST_F(CompletionTest, SymbolicLinkIsFollowedAndStays) {
  dir_.Write("real/target.bat", "old\r\n");
  fs::create_symlink("real/target.bat", dir_.path() / "OUT.BAT");
  fs::create_symlink("real/new.bat", dir_.path() / "NEW.BAT");  // dangling
  for (const char* name : {"OUT.BAT", "NEW.BAT"}) {
    SCOPED_TRACE(name);
    dir_.Write("SEAL.LOG", kNews);
    const RunResult r = Korvane({"RUNFB.DAT", std::string("/w") + name,
                                 "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(fs::is_symlink(dir_.path() / name));
    EXPECT_EQ(dir_.Read(name), "./rebuild.sh NEWS \n");
    EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
  }
  EXPECT_EQ(dir_.Read("real/target.bat"), "./rebuild.sh NEWS \n");
  EXPECT_EQ(dir_.Read("real/new.bat"), "./rebuild.sh NEWS \n");
}

TEST_F(CompletionTest, FifoIsWrittenInPlace) {
  const fs::path fifo = dir_.path() / "OUT.BAT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    received = s.str();
  });
  const RunResult r = Korvane(kWriteArgs);
  // Should the run never have opened the FIFO, a writer of our own lets
  // the reader see its end instead of waiting for ever.
  const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (unblock >= 0) {
    ::close(unblock);
  }
  reader.join();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(received, "./rebuild.sh NEWS \n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
}

TEST_F(CompletionTest, PrivateDeviceNodesAreWrittenInPlace) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "making device nodes needs root";
  }
  // Private nodes inside the test's own folder: a null and a full device.
  const fs::path null = dir_.path() / "null";
  const fs::path full = dir_.path() / "full";
  if (::mknod(null.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 ||
      ::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "this file system takes no device nodes";
  }
  const int probe = ::open(null.c_str(), O_WRONLY | O_CLOEXEC);
  if (probe < 0) {
    GTEST_SKIP() << "device nodes cannot be opened here (nodev)";
  }
  ::close(probe);
  RunResult r = Korvane({"RUNFB.DAT", "/wnull", "/TNSEAL", "/TLSEAL.LOG",
                         "/AFAREA.DAT"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(fs::is_character_file(null));
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();

  // Something to write even though the log holds nothing new now.
  dir_.Write("RUNFB.DAT", "NEWS\r\n");
  const std::string before = Log();
  r = Korvane({"RUNFB.DAT", "/wfull", "/TNSEAL", "/TLSEAL.LOG",
               "/AFAREA.DAT"});
  EXPECT_EQ(r.exit_code, 3) << r.out;
  EXPECT_EQ(Lines(r.out).back(), "Error: unable to write FULL");
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_EQ(Log(), before);
}

#endif

TEST_F(CompletionTest, WriteModeOntoAnInputIsRefusedBeforeAnythingRuns) {
  std::vector<std::string> targets = {"SEAL.LOG", "FAREA.DAT", "RUNFB.DAT",
                                      "KORVANE.INI"};
  if (!kWindows) {
    fs::create_symlink("SEAL.LOG", dir_.path() / "LINK.BAT");
    targets.push_back("LINK.BAT");
  }
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const RunResult r = Korvane({"RUNFB.DAT", std::string("/w") + target,
                                 "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
    EXPECT_EQ(r.exit_code, 3) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[2], "Error: unable to write " + target);
    EXPECT_EQ(Log(), kNews);
  }
  if (!kWindows) {
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "LINK.BAT"));
  }
  EXPECT_EQ(dir_.Read("RUNFB.DAT"), "");
}

#if !defined(_WIN32)
// --- A full disk ------------------------------------------------------------------

// A small private tmpfs mounted at the test's folder/mnt, filled up to the
// last byte by a filler file. Needs root; unmounted when destroyed.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& at) : at_(at) {
    fs::create_directory(at_);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=256k,mode=0700") == 0;
  }
  ~FullDisk() {
    if (mounted_) {
      ::umount2(at_.c_str(), MNT_DETACH);
    }
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }

  // Writes until the file system has no byte left.
  void Fill() const {
    const int fd = ::open((at_ / "filler").c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

class FullDiskTest : public CompletionTest {
 protected:
  void SetUp() override {
    CompletionTest::SetUp();
    if (::geteuid() != 0) {
      GTEST_SKIP() << "mounting a private tmpfs needs root";
    }
    disk_ = std::make_unique<FullDisk>(dir_.path() / "mnt");
    if (!disk_->mounted()) {
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
  }
  void TearDown() override { disk_.reset(); }

  std::unique_ptr<FullDisk> disk_;
};

TEST_F(FullDiskTest, EntryThatDoesNotFitLeavesTheLogByteForByte) {
  // Each log fills its last page to the byte, so that the entry needs a
  // page the full disk no longer has.
  const std::string full_page = kNews + std::string(4096 - kNews.size() - 2, 'x') + "\r\n";
  for (const std::string& log :
       {full_page, full_page.substr(0, 4095) + "\x1a",
        full_page.substr(0, 4093) + "\r\n\x1a"}) {
    SCOPED_TRACE(testing::PrintToString(log.substr(log.size() - 3)));
    ASSERT_EQ(log.size(), 4096u);
    fs::remove(dir_.path() / "mnt/filler");
    dir_.Write("mnt/SEAL.LOG", log);
    disk_->Fill();
    const RunResult r = Korvane(
        {"RUNFB.DAT", "/w", "/TNSEAL", "/TLmnt/SEAL.LOG", "/AFAREA.DAT"});
    EXPECT_EQ(r.exit_code, 3) << r.err;
    // The report of a bare /w is on standard error.
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Error: unable to write MNT/SEAL.LOG");
    EXPECT_EQ(lines.back(), "Done.");
    EXPECT_EQ(dir_.Read("mnt/SEAL.LOG"), log);
  }
}

TEST_F(FullDiskTest, WriteModeFileOnAFullDiskLeavesNoEntry) {
  disk_->Fill();
  const RunResult r = Korvane({"RUNFB.DAT", "/wmnt/OUT.BAT", "/TNSEAL",
                               "/TLSEAL.LOG", "/AFAREA.DAT"});
  EXPECT_EQ(r.exit_code, 3) << r.out;
  EXPECT_EQ(Lines(r.out).back(), "Error: unable to write MNT/OUT.BAT");
  EXPECT_FALSE(dir_.Exists("mnt/OUT.BAT"));
  EXPECT_EQ(Log(), kNews);
}

TEST_F(FullDiskTest, StandardOutputOnAFullDiskLeavesNoEntry) {
  const int out = ::open((dir_.path() / "mnt/out").c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(out, 0);
  disk_->Fill();
  RunOptions options;
  options.stdout_fd = out;
  const RunResult r = Korvane(
      {"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"}, options);
  ::close(out);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(Log(), kNews);
}

// --- Read errors ---------------------------------------------------------------------

// /proc/self/mem is a regular file whose first read fails with an I/O
// error: the program's own memory at address 0.
class ReadErrorTest : public CompletionTest {
 protected:
  void SetUp() override {
    CompletionTest::SetUp();
    if (!fs::exists("/proc/self/mem")) {
      GTEST_SKIP() << "no /proc/self/mem here";
    }
  }

  void ExpectReadError(const std::vector<std::string>& args,
                       const std::string& line) {
    const RunResult r = Korvane(args);
    EXPECT_EQ(r.exit_code, 4) << r.out;
    EXPECT_EQ(Lines(r.out).back(), line) << r.out;
    EXPECT_THAT(Lines(r.out), Not(Contains("Done.")));
    EXPECT_EQ(Log(), kNews);
    EXPECT_FALSE(dir_.Exists("OUT.BAT"));
  }
};

TEST_F(ReadErrorTest, EveryInputsReadErrorEndsTheRunWithCode4) {
  ExpectReadError({"RUNFB.DAT", "/wOUT.BAT", "/TNSEAL", "/TL/proc/self/mem",
                   "/AFAREA.DAT"},
                  "Error: unable to read /PROC/SELF/MEM");
  ExpectReadError({"RUNFB.DAT", "/wOUT.BAT", "/TNSEAL", "/TLSEAL.LOG",
                   "/A/proc/self/mem"},
                  "Error: unable to read /PROC/SELF/MEM");
  ExpectReadError({"/proc/self/mem", "/wOUT.BAT", "/TNSEAL", "/TLSEAL.LOG",
                   "/AFAREA.DAT"},
                  "Error: unable to read /proc/self/mem");
  fs::remove(dir_.path() / "korvane.ini");
  fs::create_symlink("/proc/self/mem", dir_.path() / "korvane.ini");
  ExpectReadError(kWriteArgs, "Error: unable to read " +
                                  fs::canonical(dir_.path()).string() +
                                  "/korvane.ini");
}

#endif

// --- Ctrl-Z in the log -------------------------------------------------------------

TEST_F(CompletionTest, LinesAfterACtrlZAreReadAndKept) {
  // A DOS program ended the log with a mark; a Linux tosser appended after
  // it without removing it.
  const std::string log = kNews + "\x1a" + kUtils;
  dir_.Write("SEAL.LOG", log);
  const RunResult first = Korvane(kWriteArgs);
  EXPECT_EQ(first.exit_code, 0) << first.out;
  EXPECT_EQ(dir_.Read("OUT.BAT"), kRebuild + " NEWS UTILS " + std::string(kEol));
  EXPECT_TRUE(EntryAfter(Log(), log)) << Log();

  // The next run sees the entry, whatever came before it.
  const RunResult second = Korvane(kWriteArgs);
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_THAT(Lines(second.out), Contains("Re-building 0 areas."));
}

TEST_F(CompletionTest, OnlyTheFinalCtrlZIsReplaced) {
  const std::string log = kNews + "\x1a" + std::string(300, ' ') + "\r\n" +
                          kUtils + "\x1a\x1a";
  dir_.Write("SEAL.LOG", log);
  const RunResult r = Korvane(kWriteArgs);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(dir_.Read("OUT.BAT"), kRebuild + " NEWS UTILS " + std::string(kEol));
  EXPECT_TRUE(EntryAfter(Log(), log.substr(0, log.size() - 2))) << Log();
}

}  // namespace
}  // namespace korvane::e2e
