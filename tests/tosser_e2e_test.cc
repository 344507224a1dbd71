// Whole runs with the tosser log in use: a log and a real Maximus area file
// on disk, two runs one after the other, in write mode and in run mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

std::string Fixture(const std::string& relative) {
  std::ifstream f(std::filesystem::path(KORVANE_SOURCE_DIR) /
                      "tests/fixtures/maximus" / relative,
                  std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// What the tosser wrote before the first run: one earlier batch of files
// (already rebuilt by an earlier run, whose completion entry follows it) and
// a new batch.
const char kFirstToss[] =
    "+ 18 Dec 22:41:07 SEAL Begin, SEAL/TIC processor v2.10\r\n"
    "! 18 Dec 22:41:08 SEAL ACCEPTING NODELIST.Z51 from 2:250/1 "
    "D:\\FILES\\NODELIST\\\r\n"
    ": 18 Dec 22:45:30 KVR  Korvane : 1 areas processed\r\n"
    "  19 Dec 03:10:02 BINK Outbound call to 2:250/1 complete\r\n"
    "! 19 Dec 03:12:45 SEAL ACCEPTING FNEWS351.ZIP from 2:250/1 "
    "D:\\FILES\\NEWS\\\r\n"
    "! 19 Dec 03:12:46 SEAL ACCEPTING PKZ204G.EXE from 2:250/1 "
    "D:\\FILES\\UTILS\r\n"
    "| 19 Dec 03:12:46 SEAL ACCEPTING PKZ204G.EXE D:\\FILES\\UTILS\\ (dupe)\r\n"
    "! 19 Dec 03:12:47 SEAL accepting fnews352.zip from 2:250/1 "
    "d:\\files\\news\\\r\n"
    "! 19 Dec 03:12:49 SEAL ACCEPTING README.TXT from 2:250/1 "
    "D:\\FILES\\UPLOAD\\\r\n"
    "! 19 Dec 03:13:03 MAX  ACCEPTING DOOM2.ZIP E:\\CDROM\\GAMES\\\r\n";

// What the tosser appends after the first run.
const char kSecondToss[] =
    "+ 20 Dec 01:00:00 SEAL Begin, SEAL/TIC processor v2.10\r\n"
    "! 20 Dec 01:00:01 SEAL ACCEPTING WOLF3D.ZIP from 2:250/1 "
    "E:\\CDROM\\GAMES\r\n"
    "! 20 Dec 01:00:02 SEAL ACCEPTING LOGGER31.ZIP "
    "D:\\FILES\\HAMRADIO\\LOGGING\\\r\n"
    "! 20 Dec 01:00:03 SEAL ACCEPTING FNEWS353.ZIP D:\\FILES\\NEWS\\\r\n"
    "+ 20 Dec 01:00:04 SEAL End, 3 files processed\r\n";

// A completion entry as the run appends it, with its date and time.
struct Entry {
  std::string date;
  std::string time;
};

// Splits log into the bytes before its last line and that last line's
// completion entry, checking the entry's exact layout.
::testing::AssertionResult EndsWithEntry(const std::string& log,
                                         const std::string& before, int areas,
                                         Entry* entry) {
  if (log.compare(0, before.size(), before) != 0) {
    return ::testing::AssertionFailure() << "earlier bytes changed: " << log;
  }
  const std::string line = log.substr(before.size());
  static const std::regex kLayout(
      ": ([0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)) "
      "([0-2][0-9]:[0-5][0-9]:[0-5][0-9]) KVR  Korvane : ([0-9]+) areas "
      "processed\r\n");
  std::smatch m;
  if (!std::regex_match(line, m, kLayout)) {
    return ::testing::AssertionFailure() << "no completion entry: " << line;
  }
  if (m[4] != std::to_string(areas)) {
    return ::testing::AssertionFailure()
           << "count " << m[4] << ", want " << areas;
  }
  *entry = {m[1], m[3]};
  return ::testing::AssertionSuccess();
}

class TosserRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("FArea.Dat", Fixture("dos-style/FArea.Dat"));
    dir_.Write("Area.Dat", Fixture("dos-style/Area.Dat"));
    dir_.Write("RUNFB.DAT", "fido.NODEDIFF\r\n");
    dir_.Write("SEAL.LOG", kFirstToss);
  }

  // A run as a screen shows it: standard output and standard error
  // together, in the order written.
  RunResult Korvane(const std::vector<std::string>& args) {
    RunOptions screen;
    screen.screen = true;
    return RunProgram(dir_.path(), args, screen);
  }

  // The report lines, the "INI File:" line checked and left out.
  static std::vector<std::string> Report(const RunResult& r) {
    std::vector<std::string> lines = Lines(r.out);
    EXPECT_GE(lines.size(), 3u);
    if (lines.size() >= 2) {
      EXPECT_THAT(lines[1], StartsWith("INI File:"));
      lines.erase(lines.begin() + 1);
    }
    return lines;
  }

  TempDir dir_;
};

TEST_F(TosserRunTest, WriteModeRebuildsOnlyWhatCameSinceTheLastRun) {
  dir_.Write("korvane.INI", "Command=MAKEFB\nPreOptions=-A\nMaxAreas=10\n");

  // First run: the files after the earlier completion entry count; the
  // UPLOAD directory belongs to no area, the "|" line and the other tosser's
  // line are not taken.
  const RunResult first =
      Korvane({"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
  EXPECT_EQ(first.exit_code, 0) << first.out;
  EXPECT_THAT(Report(first),
              ElementsAre("Korvane V1.2", "Loading/Sorting....",
                          "Encountered Korvane Scan at 18 Dec 22:45:30",
                          "Warning: no file area for D:\\FILES\\UPLOAD",
                          "Maximus Version 3 area file.",
                          "3 File Tosser entries.", "1 infile Entries.",
                          "Purged 1 duplicate entries.", "Re-building 3 areas.",
                          "MAKEFB -A fido.NODEDIFF NEWS UTILS ", "Done."));
  Entry entry1;
  ASSERT_TRUE(EndsWithEntry(dir_.Read("SEAL.LOG"), kFirstToss, 3, &entry1));

  // The tosser goes on writing; the second run sees the first run's entry
  // and rebuilds only the areas of the files accepted after it.
  const std::string after_first = dir_.Read("SEAL.LOG") + kSecondToss;
  dir_.Write("SEAL.LOG", after_first);
  dir_.Write("RUNFB.DAT", "");
  const RunResult second =
      Korvane({"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_THAT(
      Report(second),
      ElementsAre(
          "Korvane V1.2", "Loading/Sorting....",
          "Encountered Korvane Scan at 18 Dec 22:45:30",
          "Encountered Korvane Scan at " + entry1.date + " " + entry1.time,
          "Maximus Version 3 area file.", "3 File Tosser entries.",
          "0 infile Entries.", "Purged 0 duplicate entries.",
          "Re-building 3 areas.",
          "MAKEFB -A AMATEUR_RADIO_LOGGING_SOFTWARE CDGAMES NEWS ", "Done."));
  Entry entry2;
  EXPECT_TRUE(EndsWithEntry(dir_.Read("SEAL.LOG"), after_first, 3, &entry2));
}

// The rebuild program of the run-mode test, as Command names it. POSIX: a
// shell script. Windows runs no script (a batch file would go through
// cmd.exe), so it is a copy of the recording program there, named without
// its .exe.
std::string InstallRebuild(const TempDir& dir) {
  if (kWindows) {
    std::filesystem::copy_file(ARGV_RECORDER, dir.path() / "rebuild.exe");
    return ".\\rebuild";
  }
  dir.Write("rebuild.sh", "#!/bin/sh\necho \"$*\" >> calls.txt\n");
  std::filesystem::permissions(dir.path() / "rebuild.sh",
                               std::filesystem::perms::owner_all);
  return "./rebuild.sh";
}

// The calls the rebuild program recorded, one line each with its arguments
// separated by blanks; cleared after reading.
std::string TakeCalls(const TempDir& dir) {
  std::string calls;
  if (kWindows) {
    // One argument a line, each batch ending in a line "----".
    std::istringstream recorded(dir.Read("argv.log"));
    std::string line;
    for (std::string arg; std::getline(recorded, arg);) {
      if (arg == "----") {
        calls += line + "\n";
        line.clear();
      } else {
        line += (line.empty() ? "" : " ") + arg;
      }
    }
    dir.Write("argv.log", "");
  } else {
    calls = dir.Read("calls.txt");
    dir.Write("calls.txt", "");
  }
  return calls;
}

TEST_F(TosserRunTest, RunModeStartsTheRebuildProgramPerBatch) {
  const std::string command = InstallRebuild(dir_);
  dir_.Write("korvane.INI",
             "Command=" + command + "\nPostOptions=-Q\nMaxAreas=2\n");
  // The Maximus 2.x area file gives the same areas.
  const RunResult first =
      Korvane({"RUNFB.DAT", "/TNSEAL", "/TLSEAL.LOG", "/AAREA.DAT"});
  EXPECT_EQ(first.exit_code, 0) << first.out;
  EXPECT_THAT(
      Report(first),
      ElementsAre("Korvane V1.2", "Loading/Sorting....",
                  "Encountered Korvane Scan at 18 Dec 22:45:30",
                  "Warning: no file area for D:\\FILES\\UPLOAD",
                  "Maximus Version 2 area file.", "3 File Tosser entries.",
                  "1 infile Entries.", "Purged 1 duplicate entries.",
                  "Re-building 3 areas.", "Starting " + command,
                  "Starting " + command, "Done."));
  EXPECT_EQ(TakeCalls(dir_), "fido.NODEDIFF NEWS -Q\nUTILS -Q\n");
  Entry entry1;
  ASSERT_TRUE(EndsWithEntry(dir_.Read("SEAL.LOG"), kFirstToss, 3, &entry1));

  const std::string after_first = dir_.Read("SEAL.LOG") + kSecondToss;
  dir_.Write("SEAL.LOG", after_first);
  dir_.Write("RUNFB.DAT", "");
  const RunResult second =
      Korvane({"RUNFB.DAT", "/TNSEAL", "/TLSEAL.LOG", "/AAREA.DAT"});
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_THAT(
      Report(second),
      ElementsAre(
          "Korvane V1.2", "Loading/Sorting....",
          "Encountered Korvane Scan at 18 Dec 22:45:30",
          "Encountered Korvane Scan at " + entry1.date + " " + entry1.time,
          "Maximus Version 2 area file.", "3 File Tosser entries.",
          "0 infile Entries.", "Purged 0 duplicate entries.",
          "Re-building 3 areas.", "Starting " + command,
          "Starting " + command, "Done."));
  EXPECT_EQ(TakeCalls(dir_),
            "AMATEUR_RADIO_LOGGING_SOFTWARE CDGAMES -Q\nNEWS -Q\n");
  Entry entry2;
  EXPECT_TRUE(EndsWithEntry(dir_.Read("SEAL.LOG"), after_first, 3, &entry2));
}

TEST_F(TosserRunTest, LogWithoutFinalLineEndGetsTheEntryOnALineOfItsOwn) {
  const std::string log =
      "! 19 Dec 03:12:45 SEAL ACCEPTING FNEWS351.ZIP D:\\FILES\\NEWS\\\x1a";
  dir_.Write("SEAL.LOG", log);
  dir_.Write("RUNFB.DAT", "");
  const RunResult first =
      Korvane({"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
  EXPECT_EQ(first.exit_code, 0) << first.out;
  Entry entry;
  ASSERT_TRUE(EndsWithEntry(dir_.Read("SEAL.LOG"),
                            log.substr(0, log.size() - 1) + "\r\n", 1, &entry));
  const RunResult second =
      Korvane({"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"});
  EXPECT_THAT(Lines(second.out), ::testing::Contains("Re-building 0 areas."));
}

TEST_F(TosserRunTest, MissingAreaFileLeavesTheLogAsItWas) {
  const RunResult r =
      Korvane({"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/ANOPE.DAT"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(Lines(r.out), ::testing::Contains("Error: NOPE.DAT not found !"));
  EXPECT_EQ(dir_.Read("SEAL.LOG"), kFirstToss);
}

TEST_F(TosserRunTest, MissingLogIsReportedAndNotCreated) {
  const RunResult r =
      Korvane({"RUNFB.DAT", "/w", "/TNSEAL", "/TLNOPE.LOG", "/AFAREA.DAT"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  const std::vector<std::string> lines = Report(r);
  EXPECT_THAT(lines, ::testing::Contains("Error: NOPE.LOG not found !"));
  EXPECT_THAT(lines, ::testing::Contains("Maximus Version 0 area file."));
  EXPECT_THAT(lines, ::testing::Contains("0 File Tosser entries."));
  EXPECT_FALSE(dir_.Exists("NOPE.LOG"));
}

}  // namespace
}  // namespace korvane::e2e
