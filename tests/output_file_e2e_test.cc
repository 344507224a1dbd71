// The /w output of the built program, replaced whole or left as it was, and
// the harness's own timeout.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "hostile_cases.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::HasSubstr;

// --- The /w output: replaced whole, or left as it was -----------------------

class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("korvane.ini", "Command=makefb\nMaxAreas=1\n");
    dir_.Write("SEAL.LOG", kLog);
    dir_.Write("FAREA.DAT", Fixture("dos-style/FArea.Dat"));
    std::string names;
    for (int i = 0; i < 10'000; ++i) {
      names += "AREA" + std::to_string(i) + (i % 8 == 7 ? "\r\n" : " ");
    }
    dir_.Write("RUNFB.DAT", names);
  }

  [[nodiscard]] std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
};

TEST_F(OutputFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  if (!kHasFileSizeLimit) {
    GTEST_SKIP() << "no file-size limit on this host";
  }
  const std::string old = "old batch\r\nsecond line\r\n";
  dir_.Write("OUT.BAT", old);
  // About 2 MB of command lines. The report, with a warning for each of the
  // names the area file does not know, stays below 1 MB.
  dir_.Write("korvane.ini",
             "Command=makefb\nMaxAreas=1\nMaxLength=255\n"
             "PreOptions=" +
                 std::string(200, 'p') + "\n");
  const std::vector<std::string> files_before = Files();
  RunOptions options;
  options.timeout = kTimeout;
  options.file_size_limit = 1 << 20;
  const RunResult r = RunProgram(dir_.Path(), kArgs3x, options);
  ASSERT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_code, 3) << r.out;
  EXPECT_EQ(Lines(r.out).back(),
            "Error: unable to write OUT.BAT (File too large)");
  EXPECT_EQ(dir_.Read("OUT.BAT"), old);
  EXPECT_EQ(Files(), files_before);
  EXPECT_EQ(dir_.Read("SEAL.LOG"), kLog) << "no completion entry after exit 3";
}

TEST_F(OutputFileTest, LargeOutputReplacesTheOldFileWhole) {
  dir_.Write("OUT.BAT", std::string(400'000, 'o'));
  const std::vector<std::string> files_before = Files();
  RunOptions options;
  options.timeout = kTimeout;
  const RunResult r = RunProgram(dir_.Path(), kArgs3x, options);
  ASSERT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> lines = Lines(dir_.Read("OUT.BAT"));
  ASSERT_EQ(lines.size(), 10'000u + 2u);  // + NEWS and UTILS from the log
  EXPECT_EQ(lines.front(), "makefb AREA0 ");
  EXPECT_EQ(lines.back(), "makefb UTILS ");
  EXPECT_THAT(dir_.Read("OUT.BAT"), testing::Not(HasSubstr("ooo")));
  EXPECT_EQ(Files(), files_before);
}

TEST_F(OutputFileTest, FailedAppendLeavesTheLogAsItWas) {
  if (!kHasFileSizeLimit) {
    GTEST_SKIP() << "no file-size limit on this host";
  }
  // The log is larger than the file-size limit: the completion entry cannot
  // be written, and the log must not lose a byte either.
  std::string log = kLog;
  while (log.size() < 16'384) {
    log += Accepting("MORE.ZIP", "D:\\FILES\\NEWS\\");
  }
  dir_.Write("SEAL.LOG", log);
  dir_.Write("RUNFB.DAT", "");
  RunOptions options;
  options.timeout = kTimeout;
  options.file_size_limit = 8192;
  const RunResult r = RunProgram(
      dir_.Path(), {"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"},
      options);
  ASSERT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_code, 3) << r.err;
  // The report of a bare /w is on standard error.
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "Error: unable to write SEAL.LOG (File too large)");
  EXPECT_EQ(lines.back(), "Done.");
  EXPECT_EQ(dir_.Read("SEAL.LOG"), log);
}

// The timeout itself: a program that does not end is killed, children and
// all, and reported as timed out.
TEST(HarnessTest, TimeoutEndsKorvaneAndTheRebuildItWaitsFor) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=" CHILD_STAND_IN "\n");
  dir.Write("RUNFB.DAT", "HANG\n");
  RunOptions options;
  options.timeout = std::chrono::milliseconds(1000);
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT"}, options);
  EXPECT_TRUE(r.timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // The rebuild program had started, and was ended with Korvane.
  EXPECT_EQ(dir.Read("argv.log"), "HANG\n----\n");
}

#if !defined(_WIN32)
TEST(HarnessTest, TimeoutKillsAProgramThatHangs) {
  TempDir dir;
  RunOptions options;
  options.program = "/bin/sh";
  options.timeout = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  const RunResult r =
      RunProgram(dir.Path(), {"-c", "sleep 30 & wait"}, options);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
#endif

}  // namespace
}  // namespace korvane::e2e
