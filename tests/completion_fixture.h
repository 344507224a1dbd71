// The board of the completion tests: an area file, an empty area list, a
// tosser log with one accepted file, and a rebuild program each test writes
// (a shell script on POSIX, the child stand-in told what to do by a file on
// Windows).
#ifndef KORVANE_TESTS_COMPLETION_FIXTURE_H_
#define KORVANE_TESTS_COMPLETION_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace korvane::e2e {

inline const std::string kNews = Accepting("FNEWS351.ZIP", "D:\\FILES\\NEWS\\");
inline const std::string kUtils =
    Accepting("PKZ204G.EXE", "D:\\FILES\\UTILS\\");
inline const std::string kEntryPattern =
    ": [0-9][0-9] [A-Z][a-z][a-z] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] KVR  "
    "Korvane : [0-9]+ areas processed\r\n";

inline const std::vector<std::string> kWriteArgs = {
    "RUNFB.DAT", "/wOUT.BAT", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"};
inline const std::vector<std::string> kRunArgs = {"RUNFB.DAT", "/TNSEAL",
                                                  "/TLSEAL.LOG", "/AFAREA.DAT"};

inline constexpr std::chrono::seconds kTimeout{60};

// The rebuild program as Command names it (and as the /w lines show it).
#if defined(_WIN32)
inline const std::string kRebuild = ".\\rebuild";
#else
inline const std::string kRebuild = "./rebuild.sh";
#endif

// The lines of a file the test programs wrote, each ending in a line feed.
inline std::vector<std::string> FileLines(const std::string& bytes) {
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
    // The same for the program with a short lock wait, named after it.
    dir_.Write("korvane_short_lock.ini",
               "Command=" + kRebuild + "\nMaxAreas=10\n");
#if defined(_WIN32)
    std::filesystem::copy_file(CHILD_STAND_IN, dir_.Path() / "rebuild.exe");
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
    const std::filesystem::path p = dir_.Write(
        "rebuild.sh", "#!/bin/sh\necho \"$@\" >> calls.txt\n" + body);
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }

  RunResult Korvane(const std::vector<std::string>& args,
                    RunOptions options = {}) const {
    if (options.timeout.count() == 0) {
      options.timeout = kTimeout;
    }
    RunResult r = RunProgram(dir_.Path(), args, options);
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

}  // namespace korvane::e2e

#endif  // KORVANE_TESTS_COMPLETION_FIXTURE_H_
