// The board of the end-to-end runs with the tosser log: a log and a real
// Maximus area file on disk, and the check of the completion entry a run
// appends.
#ifndef KORVANE_TESTS_TOSSER_RUN_FIXTURE_H_
#define KORVANE_TESTS_TOSSER_RUN_FIXTURE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace korvane::e2e {

// What the tosser wrote before the first run: one earlier batch of files
// (already rebuilt by an earlier run, whose completion entry follows it) and
// a new batch.
inline constexpr char kFirstToss[] =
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

// A completion entry as the run appends it, with its date and time.
struct Entry {
  std::string date;
  std::string time;
};

// Splits log into the bytes before its last line and that last line's
// completion entry, checking the entry's exact layout.
inline ::testing::AssertionResult EndsWithEntry(const std::string& log,
                                                const std::string& before,
                                                int areas, Entry* entry) {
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
    dir_.Write("korvane.ini", "Command=MAKEFB\n");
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
    return RunProgram(dir_.Path(), args, screen);
  }

  // The report lines, the "INI File:" line checked and left out.
  static std::vector<std::string> Report(const RunResult& r) {
    std::vector<std::string> lines = Lines(r.out);
    EXPECT_GE(lines.size(), 3u);
    if (lines.size() >= 2) {
      EXPECT_THAT(lines[1], ::testing::StartsWith("INI File:"));
      lines.erase(lines.begin() + 1);
    }
    return lines;
  }

  TempDir dir_;
};

}  // namespace korvane::e2e

#endif  // KORVANE_TESTS_TOSSER_RUN_FIXTURE_H_
