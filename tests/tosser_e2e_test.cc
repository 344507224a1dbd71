// Whole runs with the tosser log in use: a log and a real Maximus area file
// on disk, two runs one after the other, in write mode and in run mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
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

// What the tosser appends after the first run.
const char kSecondToss[] =
    "+ 20 Dec 01:00:00 SEAL Begin, SEAL/TIC processor v2.10\r\n"
    "! 20 Dec 01:00:01 SEAL ACCEPTING WOLF3D.ZIP from 2:250/1 "
    "E:\\CDROM\\GAMES\r\n"
    "! 20 Dec 01:00:02 SEAL ACCEPTING LOGGER31.ZIP "
    "D:\\FILES\\HAMRADIO\\LOGGING\\\r\n"
    "! 20 Dec 01:00:03 SEAL ACCEPTING FNEWS353.ZIP D:\\FILES\\NEWS\\\r\n"
    "+ 20 Dec 01:00:04 SEAL End, 3 files processed\r\n";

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
// cmd.exe), so it is a copy of the child stand-in there (no rebuild.do:
// it records its arguments in argv.log), named without its .exe.
std::string InstallRebuild(const TempDir& dir) {
  if (kWindows) {
    std::filesystem::copy_file(CHILD_STAND_IN, dir.Path() / "rebuild.exe");
    return ".\\rebuild";
  }
  dir.Write("rebuild.sh", "#!/bin/sh\necho \"$*\" >> calls.txt\n");
  std::filesystem::permissions(dir.Path() / "rebuild.sh",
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
          "Re-building 3 areas.", "Starting " + command, "Starting " + command,
          "Done."));
  EXPECT_EQ(TakeCalls(dir_),
            "AMATEUR_RADIO_LOGGING_SOFTWARE CDGAMES -Q\nNEWS -Q\n");
  Entry entry2;
  EXPECT_TRUE(EndsWithEntry(dir_.Read("SEAL.LOG"), after_first, 3, &entry2));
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
