// The board of the operator tests: the real dos-style area files, a tosser
// log, an area list file, a configuration, and the rebuild program makefb.
#ifndef KORVANE_TESTS_OPERATOR_BOARD_H_
#define KORVANE_TESTS_OPERATOR_BOARD_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace korvane::e2e {

// An earlier run's completion entry.
inline const std::string kEntry =
    ": 18 Dec 22:45:30 KVR  Korvane : 1 areas processed\r\n";

inline const std::string kTossLog =
    "+ 19 Dec 03:12:40 SEAL Begin\r\n" +
    Accepting("FNEWS351.ZIP", "D:\\FILES\\NEWS\\") +
    Accepting("PKZ204G.EXE", "D:\\FILES\\UTILS");

inline const std::vector<std::string> kTosser = {"/TNSEAL", "/TLSEAL.LOG",
                                                 "/AFAREA.DAT"};

// A board: the real dos-style area files, a tosser log, an area list file,
// and a configuration that writes every area on one line.
// The rebuild program makefb as Command names it: a shell script on POSIX;
// on Windows, where no script runs, the stand-in that rebuild.do tells what
// to do.
#if defined(_WIN32)
inline const std::string kMakefb = ".\\makefb";
inline const char* const kMakefbFile = "makefb.exe";
#else
inline const std::string kMakefb = "./makefb.sh";
inline const char* const kMakefbFile = "makefb.sh";
#endif

// Puts makefb into d: running the shell text body (POSIX) or the
// stand-in's steps (Windows).
inline void InstallMakefb(const TempDir& d, const std::string& body,
                          const std::string& steps) {
#if defined(_WIN32)
  (void)body;
  std::filesystem::copy_file(CHILD_STAND_IN, d.Path() / kMakefbFile,
                             std::filesystem::copy_options::overwrite_existing);
  d.Write("rebuild.do", steps);
#else
  (void)steps;
  d.Write(kMakefbFile, "#!/bin/sh\n" + body + "\n");
  std::filesystem::permissions(d.Path() / kMakefbFile,
                               std::filesystem::perms::owner_all);
#endif
}

class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("korvane.ini", "Command=MAKEFB\nMaxAreas=50\nMaxLength=255\n");
    dir_.Write("FAREA.DAT", Fixture("dos-style/FArea.Dat"));
    dir_.Write("AREA.DAT", Fixture("dos-style/Area.Dat"));
    dir_.Write("MAREA.DAT", Fixture("linux/MArea.Dat"));
    dir_.Write("SEAL.LOG", kTossLog);
    dir_.Write("RUNFB.DAT", "");
  }

  // A run as a screen shows it: both streams together, in order.
  RunResult Screen(std::vector<std::string> args) const {
    RunOptions screen;
    screen.screen = true;
    return RunProgram(dir_.Path(), args, screen);
  }

  // The report lines without the banner and the "INI File:" line.
  static std::vector<std::string> Report(const RunResult& r) {
    std::vector<std::string> lines = Lines(r.out);
    if (lines.size() >= 2) {
      lines.erase(lines.begin(), lines.begin() + 2);
    }
    return lines;
  }

  static std::vector<std::string> Warnings(const RunResult& r) {
    std::vector<std::string> warnings;
    for (const std::string& line : Lines(r.out)) {
      if (line.rfind("Warning: ", 0) == 0) {
        warnings.push_back(line);
      }
    }
    return warnings;
  }

  // Every file of the board and its bytes.
  [[nodiscard]] std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(dir_.Path())) {
      const std::string rel =
          std::filesystem::relative(e.path(), dir_.Path()).string();
      files[rel] = e.is_regular_file() ? dir_.Read(rel) : "(not a file)";
    }
    return files;
  }

  [[nodiscard]] bool EntryAppended(const std::string& log_before) const {
    const std::string log = dir_.Read("SEAL.LOG");
    return log.size() > log_before.size() &&
           log.compare(0, log_before.size(), log_before) == 0 &&
           log.find("KVR  Korvane : ", log_before.size()) != std::string::npos;
  }

  TempDir dir_;
};

inline std::vector<std::string> With(std::vector<std::string> args,
                                     const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

}  // namespace korvane::e2e

#endif  // KORVANE_TESTS_OPERATOR_BOARD_H_
