// Whole runs on a Linux board whose file tosser is htick: the area file as
// the Linux Maximus writes it (its one Unix download path is
// /var/max/files/linux/), htick's log beside the other logs, Korvane run
// from the board's folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "tosser_run_fixture.h"

namespace korvane::e2e {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;
using ::testing::StartsWith;

// htick's log up to the first run: an earlier toss, the completion entry of
// the run after it, and a new toss.
const char kHtickFirstToss[] =
    "----------  Fri 18 Dec 2026, htick/lnx 1.9 2026-12-18\n"
    "1 22:41:07  Start\n"
    "M 22:41:08  Moved /var/spool/ftn/inbound/nodediff.z51 to "
    "/var/max/files/linux/nodediff.z51\n"
    "1 22:41:09  End\n"
    "\n"
    ": 18 Dec 22:45:30 KVR  Korvane : 1 areas processed\r\n"
    "----------  Sat 19 Dec 2026, htick/lnx 1.9 2026-12-18\n"
    "1 03:12:44  Start\n"
    "M 03:12:45  Moved /var/spool/ftn/inbound/linux-6.18.tar.xz to "
    "/var/max/files/linux/linux-6.18.tar.xz\n"
    "M 03:12:46  Put /var/spool/ftn/inbound/Back to the roots.txt to "
    "/var/max/files/linux/Back to the roots.txt\n"
    "M 03:12:47  Moved /var/spool/ftn/inbound/fnews351.zip to "
    "/var/spool/ftn/pass/fnews351.zip\n"
    "M 03:12:48  Put \"/home/sysop/hatch/bbslist.txt\" to "
    "\"/var/spool/ftn/pass/bbslist.txt\"\n"
    "1 03:12:49  End\n"
    "\n";

// What htick appends after the first run.
const char kHtickSecondToss[] =
    "----------  Sun 20 Dec 2026, htick/lnx 1.9 2026-12-18\n"
    "1 01:00:00  Start\n"
    "M 01:00:01  Moved /var/spool/ftn/inbound/README to "
    "/var/max/files/linux/README\n"
    "1 01:00:02  End\n"
    "\n";

// Shares the report check and the temporary folder of TosserRunTest, not
// its board.
class HtickBoardTest : public TosserRunTest {
 protected:
  void SetUp() override {
    if (kWindows) {
      // On Windows a Unix download path such as /var/max/files/linux/ is
      // text that names no folder, while the path looked up is expanded
      // to the current drive: a Linux board does not run there.
      GTEST_SKIP() << "a Linux board";
    }
    dir_.Write("var/max/etc/FArea.Dat", Fixture("linux/FArea.Dat"));
    dir_.Write("var/max/etc/areas.lst", "NEWS\n");
    dir_.Write("var/max/korvane.ini",
               "Command=./rebuild.sh\nPreOptions=-A\nMaxAreas=10\n");
    dir_.Write("var/max/rebuild.sh", "#!/bin/sh\necho \"$*\" >> calls.txt\n");
    std::filesystem::permissions(dir_.Path() / "var/max/rebuild.sh",
                                 std::filesystem::perms::owner_all);
  }

  // A run from the board's folder, as the script after htick's toss runs
  // it; the switch values reach korvane upper-cased and are still found.
  // mode: "/w", "--dry-run", or empty for run mode.
  RunResult Korvane(const std::string& mode) {
    std::vector<std::string> args = {"etc/areas.lst"};
    if (!mode.empty()) {
      args.push_back(mode);
    }
    args.insert(args.end(),
                {"/TNhtick", "/TL../log/husky/htick.log", "/Aetc/FArea.Dat"});
    RunOptions screen;
    screen.screen = true;
    return RunProgram(dir_.Path() / "var/max", args, screen);
  }

  void WriteLog(const std::string& bytes) {
    dir_.Write("var/log/husky/htick.log", bytes);
  }
  [[nodiscard]] std::string Log() const {
    return dir_.Read("var/log/husky/htick.log");
  }
};

TEST_F(HtickBoardTest, TwoRunsRebuildTheAreasOfTheFilesMovedSinceTheLast) {
  // First run: the files after the earlier completion entry count; the
  // passthrough folder belongs to no area, the quoted hatch is passed over.
  WriteLog(kHtickFirstToss);
  const RunResult first = Korvane("/w");
  EXPECT_EQ(first.exit_code, 0) << first.out;
  EXPECT_THAT(Report(first),
              ElementsAre("Korvane V1.2", "Loading/Sorting....",
                          "Encountered Korvane Scan at 18 Dec 22:45:30",
                          "Warning: no file area for /var/spool/ftn/pass",
                          "Maximus Version 3 area file.",
                          "2 File Tosser entries.", "1 infile Entries.",
                          "Purged 1 duplicate entries.", "Re-building 2 areas.",
                          "./rebuild.sh -A LINUX NEWS ", "Done."));
  Entry entry1;
  ASSERT_TRUE(EndsWithEntry(Log(), kHtickFirstToss, 2, &entry1));

  // htick goes on appending to the log; the second run, in run mode, sees
  // the first run's entry and starts the rebuild for the new file only.
  const std::string after_first = Log() + kHtickSecondToss;
  WriteLog(after_first);
  dir_.Write("var/max/etc/areas.lst", "");
  const RunResult second = Korvane("");
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_THAT(
      Report(second),
      ElementsAre(
          "Korvane V1.2", "Loading/Sorting....",
          "Encountered Korvane Scan at 18 Dec 22:45:30",
          "Encountered Korvane Scan at " + entry1.date + " " + entry1.time,
          "Maximus Version 3 area file.", "1 File Tosser entries.",
          "0 infile Entries.", "Purged 0 duplicate entries.",
          "Re-building 1 areas.", "Starting ./rebuild.sh", "Done."));
  EXPECT_EQ(dir_.Read("var/max/calls.txt"), "-A LINUX\n");
  Entry entry2;
  EXPECT_TRUE(EndsWithEntry(Log(), after_first, 1, &entry2));
}

// What htick's own lines say about the set-up: a log without one htick
// header is no htick log; files htick received (its default LogLevels log
// them) but never logged as moved mean its LogLevels leave out M. Either
// withholds the entry and ends with exit code 6; a quiet run, or a log with
// moved files, gives neither.
TEST_F(HtickBoardTest, SetUpWarningsWithholdTheEntry) {
  constexpr char kHeader[] =
      "----------  Sat 19 Dec 2026, htick/lnx 1.9 2026-12-18\n";
  const std::string no_log =
      "Warning: tosser HTICK wrote no line in ../log/husky/htick.log";
  const std::string add_m =
      "Warning: htick logged no moved files; add M to its LogLevels";
  struct Case {
    const char* name;
    std::string log;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"ReceivedButNotMoved",
       std::string(kHeader) + "1 03:12:44  Start\n" +
           "1 03:12:45  File \"nodediff.a47\": size: 2048, area: NODEDIFF\n" +
           "1 03:12:49  End\n\n",
       {add_m}},
      {"QuietRun",
       std::string(kHeader) + "1 03:12:44  Start\n1 03:12:49  End\n\n",
       {}},
      {"ReceivedAndMoved",
       std::string(kHeader) + "1 03:12:44  Start\n" +
           "1 03:12:45  File \"nodediff.a47\": size: 2048, area: NODEDIFF\n" +
           "M 03:12:46  Moved /in/nodediff.a47 to "
           "/var/max/files/linux/nodediff.a47\n1 03:12:49  End\n\n",
       {}},
      // A TICK-style log read as htick's: no "add M", it is the wrong log.
      {"TickStyleLog",
       "! 19 Dec 03:12:45 SEAL ACCEPTING A.ZIP D:\\FILES\\NEWS\r\n"
       "  19 Dec 03:12:46 SEAL File \"A.ZIP\": size: 1\r\n",
       {no_log}},
      {"OtherProgramsText", "Some other program's text\n", {no_log}},
  };
  dir_.Write("var/max/etc/areas.lst", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLog(c.log);
    const RunResult r = Korvane("/w");
    std::vector<std::string> warnings;
    for (const std::string& line : Lines(r.out)) {
      if (line.starts_with("Warning: ") &&
          line.find("no file area") == std::string::npos) {
        warnings.push_back(line);
      }
    }
    EXPECT_THAT(warnings, ElementsAreArray(c.warnings)) << r.out;
    if (c.warnings.empty()) {
      EXPECT_EQ(r.exit_code, 0) << r.out;
      Entry entry;
      EXPECT_TRUE(EndsWithEntry(
          Log(), c.log, std::string(c.name) == "QuietRun" ? 0 : 1, &entry));
    } else {
      EXPECT_EQ(r.exit_code, 6) << r.out;
      EXPECT_EQ(Log(), c.log);
      EXPECT_EQ(Lines(r.out).back(), "Done.");
    }
  }
}

TEST_F(HtickBoardTest, FileMovedWhereNoAreaIsStillAMovedFile) {
  // A toss into passthrough folders only: htick logs moved files, so its
  // LogLevels are right, and the entry marks the toss as seen.
  const std::string log =
      "----------  Sat 19 Dec 2026, htick/lnx 1.9 2026-12-18\n"
      "1 03:12:44  Start\n"
      "M 03:12:47  Moved /var/spool/ftn/inbound/fnews351.zip to "
      "/var/spool/ftn/pass/fnews351.zip\n"
      "1 03:12:49  End\n";
  WriteLog(log);
  const RunResult r = Korvane("/w");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(Lines(r.out),
              Not(Contains("Warning: htick logged no moved files; add M to "
                           "its LogLevels")));
  EXPECT_THAT(Lines(r.out), Contains("0 File Tosser entries."));
  Entry entry;
  EXPECT_TRUE(EndsWithEntry(Log(), log, 1, &entry));
}

TEST_F(HtickBoardTest, FilesMovedDuringTheRebuildWithholdTheEntry) {
  // htick tosses again while the rebuild runs: a file it moves then was
  // seen by no rebuild, so the run writes no entry; lines of htick that
  // move nothing do not matter.
  struct Case {
    std::string appended;
    bool withheld;
  };
  const std::vector<Case> cases = {
      {"M 03:20:01  Moved /var/spool/ftn/inbound/late.zip to "
       "/var/max/files/linux/late.zip\n",
       true},
      {"1 03:20:00  Start\n1 03:20:02  End\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appended);
    WriteLog(kHtickFirstToss);
    dir_.Write("var/max/late.txt", c.appended);
    dir_.Write("var/max/rebuild.sh",
               "#!/bin/sh\ncat late.txt >> ../log/husky/htick.log\n");
    const RunResult r = Korvane("");
    const std::string grown = std::string(kHtickFirstToss) + c.appended;
    if (c.withheld) {
      EXPECT_EQ(r.exit_code, 1) << r.out;
      EXPECT_THAT(Lines(r.out),
                  Contains("Warning: ../log/husky/htick.log grew during the "
                           "run; no completion entry written"));
      EXPECT_EQ(Log(), grown);
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.out;
      Entry entry;
      EXPECT_TRUE(EndsWithEntry(Log(), grown, 2, &entry));
    }
  }
}

TEST_F(HtickBoardTest, DryRunShowsEachMovedFileWithItsArea) {
  WriteLog(kHtickFirstToss);
  const RunResult r = Korvane("--dry-run");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> lines = Lines(r.out);
  EXPECT_THAT(lines,
              Contains("  /var/max/files/linux/linux-6.18.tar.xz -> LINUX"));
  EXPECT_THAT(lines, Contains("  /var/max/files/linux/Back to the roots.txt "
                              "-> LINUX"));
  EXPECT_THAT(lines, Contains("  /var/spool/ftn/pass/fnews351.zip -> no area"));
  EXPECT_THAT(lines, Not(Contains(::testing::HasSubstr("bbslist"))));
  EXPECT_EQ(Log(), kHtickFirstToss);
}

TEST(HtickExampleTest, ExampleBoardWorksAsShipped) {
  if (kWindows) {
    GTEST_SKIP() << "a Linux board";  // as HtickBoardTest
  }
  // examples/htick/try's run, on a copy of the board.
  TempDir board;
  const std::filesystem::path example =
      std::filesystem::path(KORVANE_SOURCE_DIR) / "examples/htick";
  for (const auto& file : std::filesystem::directory_iterator(example)) {
    std::filesystem::copy(file.path(), board.Path() / file.path().filename());
  }
  const std::string log = board.Read("htick.log");
  const RunResult r = RunProgram(board.Path(), {"RUNFB.DAT", "/w", "/TNHTICK",
                                                "/TLhtick.log", "/AFArea.Dat"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(Lines(r.out), Contains("echo rebuild LINUX NEWS done "));
  Entry entry;
  EXPECT_TRUE(EndsWithEntry(board.Read("htick.log"), log, 2, &entry));
}

}  // namespace
}  // namespace korvane::e2e
