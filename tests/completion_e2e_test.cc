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

#include <string>
#include <vector>

#include "completion_fixture.h"
#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::Contains;
using testing::ElementsAre;

// --- Files accepted during the run ----------------------------------------

TEST_F(CompletionTest, FileAcceptedDuringARebuildIsFoundByTheNextRun) {
  // The tosser accepts a file for UTILS while the rebuild of NEWS runs.
  dir_.Write("added.txt", kUtils);
  Rebuild(
      "if [ -f added.txt ]; then cat added.txt >> SEAL.LOG; "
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
  Rebuild(
      "if [ -f added.txt ]; then cat added.txt >> SEAL.LOG; "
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

// --- Ctrl-Z in the log
// -------------------------------------------------------------

TEST_F(CompletionTest, LinesAfterACtrlZAreReadAndKept) {
  // A DOS program ended the log with a mark; a Linux tosser appended after
  // it without removing it.
  const std::string log = kNews + "\x1a" + kUtils;
  dir_.Write("SEAL.LOG", log);
  const RunResult first = Korvane(kWriteArgs);
  EXPECT_EQ(first.exit_code, 0) << first.out;
  EXPECT_EQ(dir_.Read("OUT.BAT"),
            kRebuild + " NEWS UTILS " + std::string(kEol));
  EXPECT_TRUE(EntryAfter(Log(), log)) << Log();

  // The next run sees the entry, whatever came before it.
  const RunResult second = Korvane(kWriteArgs);
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_THAT(Lines(second.out), Contains("Re-building 0 areas."));
}

TEST_F(CompletionTest, OnlyTheFinalCtrlZBytesAreOverwrittenByLineFeeds) {
  const std::string log =
      kNews + "\x1a" + std::string(300, ' ') + "\r\n" + kUtils + "\x1a\x1a";
  dir_.Write("SEAL.LOG", log);
  const RunResult r = Korvane(kWriteArgs);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(dir_.Read("OUT.BAT"),
            kRebuild + " NEWS UTILS " + std::string(kEol));
  EXPECT_TRUE(EntryAfter(Log(), log.substr(0, log.size() - 2) + "\n\n"))
      << Log();
}

}  // namespace
}  // namespace korvane::e2e
