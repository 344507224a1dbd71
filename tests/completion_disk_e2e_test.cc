// The completion tests of a full disk and of read errors (POSIX only: a
// private tmpfs and /proc/self/mem).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "completion_fixture.h"
#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::Contains;
using testing::Not;

#if !defined(_WIN32)
// --- A full disk
// ------------------------------------------------------------------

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

  [[nodiscard]] bool Mounted() const { return mounted_; }

  // Makes the file system read-only, its files staying as they are.
  [[nodiscard]] bool MakeReadOnly() const {
    return ::mount(nullptr, at_.c_str(), nullptr,
                   MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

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
    disk_ = std::make_unique<FullDisk>(dir_.Path() / "mnt");
    if (!disk_->Mounted()) {
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
  }
  void TearDown() override { disk_.reset(); }

  std::unique_ptr<FullDisk> disk_;
};

TEST_F(FullDiskTest, EntryThatDoesNotFitLeavesTheLogByteForByte) {
  // Each log fills its last page to the byte, so that the entry needs a
  // page the full disk no longer has.
  const std::string full_page =
      kNews + std::string(4096 - kNews.size() - 2, 'x') + "\r\n";
  for (const std::string& log : {full_page, full_page.substr(0, 4095) + "\x1a",
                                 full_page.substr(0, 4093) + "\r\n\x1a"}) {
    SCOPED_TRACE(testing::PrintToString(log.substr(log.size() - 3)));
    ASSERT_EQ(log.size(), 4096u);
    fs::remove(dir_.Path() / "mnt/filler");
    dir_.Write("mnt/SEAL.LOG", log);
    disk_->Fill();
    const RunResult r = Korvane(
        {"RUNFB.DAT", "/w", "/TNSEAL", "/TLmnt/SEAL.LOG", "/AFAREA.DAT"});
    EXPECT_EQ(r.exit_code, 3) << r.err;
    // The report of a bare /w is on standard error.
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "Error: unable to write mnt/SEAL.LOG (No space left on device)");
    EXPECT_EQ(lines.back(), "Done.");
    EXPECT_EQ(dir_.Read("mnt/SEAL.LOG"), log);
  }
}

TEST_F(FullDiskTest, WriteModeFileOnAFullDiskLeavesNoEntry) {
  disk_->Fill();
  const RunResult r = Korvane(
      {"RUNFB.DAT", "/wmnt/OUT.BAT", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
  EXPECT_EQ(r.exit_code, 3) << r.out;
  EXPECT_EQ(Lines(r.out).back(),
            "Error: unable to write mnt/OUT.BAT (No space left on device)");
  EXPECT_FALSE(dir_.Exists("mnt/OUT.BAT"));
  EXPECT_EQ(Log(), kNews);
}

TEST_F(FullDiskTest, StandardOutputOnAFullDiskLeavesNoEntry) {
  const int out = ::open((dir_.Path() / "mnt/out").c_str(),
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

// A log that cannot take the entry is found out before anything is done:
// a run that could not append it would rebuild everything on every run. A
// dry run says the same; a log that can take it stops nothing.
TEST_F(FullDiskTest, LogThatCannotBeAppendedToStopsTheRunBeforeAnyRebuild) {
  dir_.Write("mnt/SEAL.LOG", kNews);
  const std::vector<std::string> args = {"RUNFB.DAT", "/TNSEAL",
                                         "/TLmnt/SEAL.LOG", "/AFAREA.DAT"};
  ASSERT_TRUE(disk_->MakeReadOnly());
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run);
    std::vector<std::string> run = args;
    if (dry_run) {
      run.emplace_back("--dry-run");
    }
    const RunResult r = Korvane(run);
    EXPECT_EQ(r.exit_code, 3) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[2],
              "Error: unable to write mnt/SEAL.LOG (Read-only file system)");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(dir_.Read("mnt/SEAL.LOG"), kNews);
  }
  // The same log where it can be appended to.
  dir_.Write("SEAL.LOG", kNews);
  const RunResult r = Korvane(kRunArgs);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(EntryAfter(Log(), kNews)) << Log();
}

// Every "unable to" line ends with the system's reason; a file that does
// not exist keeps its "not found" line.
TEST_F(CompletionTest, UnableToLinesGiveTheSystemsReason) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::vector<std::string> args;
    int exit_code;
    std::string line;  // an output line
  };
  const auto ini = [](const std::string& command) {
    return [command](const TempDir& d) {
      d.Write("korvane.ini", "Command=" + command + "\n");
    };
  };
  const std::vector<Case> cases = {
      {"OutputFolderMissing",
       [](const TempDir&) {},
       {"RUNFB.DAT", "/wnodir/out.bat"},
       3,
       "Error: unable to write nodir/out.bat (No such file or directory)"},
      {"CommandMissing", ini("./nosuch"), kRunArgs, 1,
       "Error: unable to start ./nosuch (No such file or directory)"},
      {"CommandNotExecutable",
       [](const TempDir& d) {
         d.Write("plain.txt", "text\n");
         d.Write("korvane.ini", "Command=./plain.txt\n");
       },
       kRunArgs, 1, "Error: unable to start ./plain.txt (Permission denied)"},
      {"AreaListIsALinkLoop",
       [](const TempDir& d) {
         fs::remove(d.Path() / "RUNFB.DAT");
         fs::create_symlink("RUNFB.DAT", d.Path() / "RUNFB.DAT");
       },
       kRunArgs, 4,
       "Error: unable to read RUNFB.DAT (Too many levels of symbolic links)"},
      {"LogIsALinkLoop",
       [](const TempDir& d) {
         fs::remove(d.Path() / "SEAL.LOG");
         fs::create_symlink("SEAL.LOG", d.Path() / "SEAL.LOG");
       },
       kRunArgs, 4,
       "Error: unable to read SEAL.LOG (Too many levels of symbolic links)"},
      {"AreaListMissing",
       [](const TempDir& d) { fs::remove(d.Path() / "RUNFB.DAT"); }, kRunArgs,
       2, "Error: RUNFB.DAT not found !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The board afresh (links of an earlier case removed, not followed).
    fs::remove(dir_.Path() / "SEAL.LOG");
    fs::remove(dir_.Path() / "RUNFB.DAT");
    SetUp();
    c.prepare(dir_);
    const RunResult r = Korvane(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    EXPECT_THAT(Lines(r.out), Contains(c.line)) << r.out;
    EXPECT_EQ(Log(), c.name == std::string("LogIsALinkLoop") ? "" : kNews);
  }
}

// --- Read errors
// ---------------------------------------------------------------------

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
  ExpectReadError(
      {"RUNFB.DAT", "/wOUT.BAT", "/TNSEAL", "/TL/proc/self/mem", "/AFAREA.DAT"},
      "Error: unable to read /proc/self/mem (Input/output error)");
  ExpectReadError(
      {"RUNFB.DAT", "/wOUT.BAT", "/TNSEAL", "/TLSEAL.LOG", "/A/proc/self/mem"},
      "Error: unable to read /proc/self/mem (Input/output error)");
  ExpectReadError(
      {"/proc/self/mem", "/wOUT.BAT", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"},
      "Error: unable to read /proc/self/mem (Input/output error)");
  fs::remove(dir_.Path() / "korvane.ini");
  fs::create_symlink("/proc/self/mem", dir_.Path() / "korvane.ini");
  ExpectReadError(kWriteArgs, "Error: unable to read " +
                                  fs::canonical(dir_.Path()).string() +
                                  "/korvane.ini (Input/output error)");
}

#endif

}  // namespace
}  // namespace korvane::e2e
