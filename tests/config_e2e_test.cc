// End-to-end runs of the built program about its configuration file: where
// it is found, which one wins, and what its settings change in the command
// lines written with /w.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::Contains;
using testing::ElementsAre;

// The folder as the program sees it, with its final separator.
std::string Real(const fs::path& dir) { return ProgramView(dir) + kSep; }

// A copy of the built program under dir, named name (and the host's
// extension for programs); returns its path.
fs::path CopyProgram(const TempDir& dir, const std::string& name) {
  fs::create_directories(dir.Path() / "bin");
  const fs::path copy = dir.Path() / "bin" / (name + (kWindows ? ".exe" : ""));
  fs::copy_file(KorvaneExe(), copy, fs::copy_options::overwrite_existing);
  return copy;
}

// The command lines a run writes with /w to standard output: all that
// standard output carries (the report goes to standard error).
std::vector<std::string> CommandLines(const RunResult& r) {
  return Lines(r.out);
}

// Commands without a program would run nothing, or write lines that run
// nothing, while the areas were marked done: a run without a Command is
// refused before anything is done, saying where it looked.
TEST(ConfigEndToEndTest, WithoutACommandTheRunIsRefused) {
  struct Case {
    const char* name;
    const char* ini;  // nullptr: no configuration file at all
  };
  for (const Case& c :
       {Case{"NoFile", nullptr}, Case{"NoCommand", "MaxAreas=5\r\n"},
        Case{"EmptyCommand", "Command=\r\n"},
        Case{"Command", "Command=MAKEFB\r\n"}}) {
    SCOPED_TRACE(c.name);
    TempDir home;
    TempDir work;
    const fs::path exe = CopyProgram(home, "korvane");
    work.Write("areas.lst", "N1 N2\r\n");
    if (c.ini != nullptr) {
      work.Write("korvane.ini", c.ini);
    }
    const RunResult r =
        RunProgram(work.Path(), {"areas.lst", "/w"}, exe.string());
    const std::vector<std::string> lines = Lines(r.err);
    if (c.ini != nullptr && std::string(c.ini) == "Command=MAKEFB\r\n") {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_THAT(CommandLines(r), ElementsAre("MAKEFB N1 ", "MAKEFB N2 "));
      continue;
    }
    EXPECT_EQ(r.exit_code, 6) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(lines.size(), 3u) << r.err;
    if (c.ini == nullptr) {
      const std::string looked =
          "Error: no Command is set (no configuration "
          "file in " +
          Real(work.Path()) + ", " + Real(home.Path() / "bin");
      EXPECT_EQ(lines[2].substr(0, looked.size()), looked);
      EXPECT_EQ(lines[2].back(), ')');
    } else {
      const std::string file = ProgramView(work.Path()) + kSep + "korvane.ini";
      EXPECT_EQ(lines[2], "Error: no Command is set (" + file + ")");
    }
  }
}

TEST(ConfigEndToEndTest, SettingsShapeTheCommandLines) {
  TempDir home;
  TempDir work;
  const fs::path exe = CopyProgram(home, "korvane");
  work.Write("korvane.ini",
             "[Dos]\r\n"
             "Command=MAKEFB\r\n"
             "Pre Options=-A\r\n"
             "PostOptions=-Q\r\n"
             "MaxAreas=2\r\n"
             "MaxLength=127\r\n");
  work.Write("areas.lst", "N3 N1\r\nN2 N1\r\n");
  const RunResult r =
      RunProgram(work.Path(), {"areas.lst", "/w"}, exe.string());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(Lines(r.err),
              Contains("INI File:" + Real(work.Path()) + "korvane.ini"));
  EXPECT_THAT(CommandLines(r),
              ElementsAre("MAKEFB -A N1 N2 -Q ", "MAKEFB -A N3 -Q "));
}

TEST(ConfigEndToEndTest, MaxLengthLimitsEachLine) {
  TempDir home;
  TempDir work;
  const fs::path exe = CopyProgram(home, "korvane");
  work.Write("korvane.ini", "Command=FB\nMaxAreas=10\nMaxLength=20\n");
  work.Write("areas.lst", "AAAA BBBB CCCC DDDD\n");
  const RunResult r =
      RunProgram(work.Path(), {"areas.lst", "/w"}, exe.string());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(CommandLines(r), ElementsAre("FB AAAA BBBB CCCC ", "FB DDDD "));
}

TEST(ConfigEndToEndTest, CurrentDirectoryWinsOverTheProgramsFolder) {
  TempDir home;
  TempDir work;
  const fs::path exe = CopyProgram(home, "korvane");
  home.Write("bin/korvane.ini", "Command=BESIDE\r\n");
  work.Write("areas.lst", "N1\r\n");

  const RunResult beside =
      RunProgram(work.Path(), {"areas.lst", "/w"}, exe.string());
  EXPECT_EQ(beside.exit_code, 0) << beside.out;
  EXPECT_THAT(
      Lines(beside.err),
      Contains("INI File:" + Real(home.Path() / "bin") + "korvane.ini"));
  EXPECT_THAT(CommandLines(beside), ElementsAre("BESIDE N1 "));

  work.Write("korvane.ini", "Command=HERE\r\n");
  const RunResult here =
      RunProgram(work.Path(), {"areas.lst", "/w"}, exe.string());
  EXPECT_EQ(here.exit_code, 0) << here.out;
  EXPECT_THAT(Lines(here.err),
              Contains("INI File:" + Real(work.Path()) + "korvane.ini"));
  EXPECT_THAT(CommandLines(here), ElementsAre("HERE N1 "));
}

TEST(ConfigEndToEndTest, FoundInAnyLetterCaseAndNamedAfterTheProgram) {
  TempDir home;
  TempDir work;
  const fs::path exe = CopyProgram(home, "kvtool");
  work.Write("korvane.ini", "Command=WRONG\r\n");
  work.Write("KVTOOL.INI", "Command=RIGHT\r\n");
  work.Write("areas.lst", "N1\r\n");
  const RunResult r =
      RunProgram(work.Path(), {"areas.lst", "/w"}, exe.string());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(Lines(r.err),
              Contains("INI File:" + Real(work.Path()) + "KVTOOL.INI"));
  EXPECT_THAT(CommandLines(r), ElementsAre("RIGHT N1 "));
}

// A copy of the program under home, and in work an example configuration
// of examples/ as shipped, as korvane.ini, and the area list file areas.lst
// holding areas. Returns the program's path.
fs::path ShippedExample(const TempDir& home, const TempDir& work,
                        const std::string& example, const std::string& areas) {
  const std::string bytes = SourceFile("examples/" + example);
  EXPECT_FALSE(bytes.empty()) << example;
  work.Write("korvane.ini", bytes);
  work.Write("areas.lst", areas);
  return CopyProgram(home, "korvane");
}

// The example board's configuration, and on Windows the one beside it for
// Windows, whose Command runs there.
TEST(ConfigEndToEndTest, ExampleConfigurationWorksAsShipped) {
  TempDir home;
  TempDir work;
  const fs::path exe = ShippedExample(
      home, work, kWindows ? "windows/korvane.ini" : "korvane.ini",
      "N1 N2\r\n");
  const RunResult r =
      RunProgram(work.Path(), {"areas.lst", "/w"}, exe.string());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(CommandLines(r),
              ElementsAre(kWindows ? "cmd.exe /c echo rebuild N1 N2 done "
                                   : "echo rebuild N1 N2 done "));

  // Run mode: echo is started and prints the argument text.
  const RunResult run = RunProgram(work.Path(), {"areas.lst"}, exe.string());
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_THAT(Lines(run.out), Contains("rebuild N1 N2 done"));
}

// The configuration for Maximus's FB: the PRM file before the names, and
// as many names per call as the longest command line holds.
TEST(ConfigEndToEndTest, FbExampleConfigurationWorksAsShipped) {
  std::string names;
  for (int i = 0; i < 40; ++i) {
    names += "fido.AREA" + std::to_string(10 + i) + "\r\n";
  }
  TempDir home;
  TempDir work;
  const fs::path exe = ShippedExample(home, work, "korvane-fb.ini", names);
  const RunResult r =
      RunProgram(work.Path(), {"areas.lst", "/w"}, exe.string());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string head = "/opt/max/bin/fb -p/opt/max/etc/max.prm ";
  const std::vector<std::string> lines = CommandLines(r);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // 17 names of 11 characters fill a line of 243; the last line takes the
  // 6 names left.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
  }
  EXPECT_EQ(lines[0].size(), 243u);
  EXPECT_EQ(lines[1].size(), 243u);
  EXPECT_EQ(lines[2], head +
                          "fido.AREA44 fido.AREA45 fido.AREA46 "
                          "fido.AREA47 fido.AREA48 fido.AREA49 ");
}

TEST(ConfigEndToEndTest, HostileFilesNeverStopTheRun) {
  TempDir home;
  TempDir work;
  const fs::path exe = CopyProgram(home, "korvane");
  // References are never expanded in the program's own settings, so a value
  // naming itself stays as written.
  std::string bytes = "Command=[Command][Command]\n";
  for (int i = 0; i < 20000; ++i) {
    bytes += "k" + std::to_string(i) + "=" + std::string(i % 700, 'x');
    bytes.push_back(static_cast<char>(i % 3 == 0 ? '\0' : '\n'));
  }
  work.Write("korvane.ini", bytes);
  work.Write("areas.lst", "N1\r\n");
  const RunResult r =
      RunProgram(work.Path(), {"areas.lst", "/w"}, exe.string());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(Lines(r.err),
              Contains("Option Collection Error: Collection Overflow "
                       "info:16380"));
  EXPECT_THAT(Lines(r.err), Contains("Done."));
  EXPECT_THAT(CommandLines(r), Contains("[Command][Command] N1 "));
}

}  // namespace
}  // namespace korvane::e2e
