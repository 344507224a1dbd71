// End-to-end runs of the built program: the report, the exit codes, the
// command lines written with /w, and the argument vectors the rebuild
// program receives in run mode (through the child stand-in).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "testing/output_lines.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::Contains;
using testing::ElementsAre;
using testing::Eq;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

const std::string kRecorder = CHILD_STAND_IN;
// The recorder's path counts towards MaxLength, and it is as long as the
// path of the build tree. Tests about batches name the largest MaxLength,
// so that wherever the build lies, only MaxAreas decides the batches.
const std::string kNoLengthLimit = "\nMaxLength=32767";

const std::vector<std::string> kUsage = OutputLines(test::UsageText());

// The folder as the program sees it, and a file in it.
std::string Real(const TempDir& dir) { return ProgramView(dir.Path()); }
std::string Real(const TempDir& dir, const std::string& name) {
  return Real(dir) + kSep + name;
}

// The names in a folder as the file system spells them, sorted.
std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(EndToEndTest, NoArgumentsPrintsBannerAndUsage) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=MAKEFB\n");
  const RunResult r = RunProgram(dir.Path(), {});
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> expected = {"Korvane V1.2"};
  expected.insert(expected.end(), kUsage.begin(), kUsage.end());
  EXPECT_EQ(Lines(r.out), expected);
  EXPECT_EQ(r.err, "");
}

TEST(EndToEndTest, HelpAndVersion) {
  TempDir dir;
  const RunResult help = RunProgram(dir.Path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // The usage text as it stands, then indented lines of what it predates,
  // the last pointing at the manual page.
  const std::vector<std::string> lines = Lines(help.out);
  ASSERT_GT(lines.size(), 1 + kUsage.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1,
                                     lines.begin() + 1 + kUsage.size()),
            kUsage);
  for (auto it = lines.begin() + 1 + kUsage.size(); it != lines.end(); ++it) {
    EXPECT_THAT(*it, testing::StartsWith("  "));
  }
  EXPECT_THAT(lines[1 + kUsage.size()], HasSubstr("/DEBUG"));
  EXPECT_THAT(lines.back(), HasSubstr("man korvane"));
  const RunResult version = RunProgram(dir.Path(), {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  const std::vector<std::string> version_lines = Lines(version.out);
  ASSERT_EQ(version_lines.size(), 2U) << version.out;
  EXPECT_EQ(version_lines[0], "Korvane V1.2");
  EXPECT_THAT(version_lines[1], HasSubstr("MIT licence"));
}

// Every line ends with the host's line end; Windows writes no bare line
// feed.
TEST(EndToEndTest, LinesEndWithTheHostsLineEnd) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=MAKEFB\nMaxAreas=1\n");
  dir.Write("RUNFB.DAT", "N1 N2\n");
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT", "/w"});
  EXPECT_EQ(r.exit_code, 0);
  const std::string eol(kEol);
  EXPECT_EQ(r.out, "MAKEFB N1 " + eol + "MAKEFB N2 " + eol);
  EXPECT_THAT(r.err,
              testing::EndsWith("Re-building 2 areas." + eol + "Done." + eol));
  // Without its line ends, the report holds no line feed or carriage
  // return at all.
  std::string text = r.err;
  for (std::size_t at; (at = text.find(eol)) != std::string::npos;) {
    text.erase(at, eol.size());
  }
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << r.err;
  const RunResult file = RunProgram(dir.Path(), {"RUNFB.DAT", "/wOUT.BAT"});
  EXPECT_EQ(file.exit_code, 0);
  EXPECT_EQ(dir.Read("OUT.BAT"), "MAKEFB N1 " + eol + "MAKEFB N2 " + eol);
}

TEST(EndToEndTest, WriteModeToStandardOutput) {
  TempDir dir;
  dir.Write("korvane.ini",
            "; rebuild settings\n"
            "Command=MAKEFB\nPreOptions=-A\nPostOptions=-Q\nMaxAreas=2\n");
  dir.Write("RUNFB.DAT", "N3 n1\r\nN2\nn3\n");
  const std::vector<std::string> args = {"RUNFB.DAT", "/w"};
  // Standard output carries the command lines and nothing else, so that
  // "korvane RUNFB.DAT /w > file" gives a script; the report goes to
  // standard error.
  const RunResult r = RunProgram(dir.Path(), args);
  EXPECT_EQ(r.exit_code, 0);
  const std::string eol(kEol);
  EXPECT_EQ(r.out, "MAKEFB -A n1 N2 -Q " + eol + "MAKEFB -A n3 -Q " + eol);
  EXPECT_THAT(
      Lines(r.err),
      ElementsAre("Korvane V1.2", "INI File:" + Real(dir, "korvane.ini"),
                  "Loading/Sorting....", "4 infile Entries.",
                  "Purged 1 duplicate entries.", "Re-building 3 areas.",
                  "Done."));
  // On a screen that shows both, the lines stand as they always did.
  RunOptions screen;
  screen.screen = true;
  EXPECT_THAT(
      Lines(RunProgram(dir.Path(), args, screen).out),
      ElementsAre("Korvane V1.2", "INI File:" + Real(dir, "korvane.ini"),
                  "Loading/Sorting....", "4 infile Entries.",
                  "Purged 1 duplicate entries.", "Re-building 3 areas.",
                  "MAKEFB -A n1 N2 -Q ", "MAKEFB -A n3 -Q ", "Done."));
}

TEST(EndToEndTest, ConfigurationFileNameInAnyCase) {
  TempDir dir;
  dir.Write("KORVANE.INI", "Command=UPPER\n");
  dir.Write("RUNFB.DAT", "A\n");
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT", "/w"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(Lines(r.err), Contains("INI File:" + Real(dir, "KORVANE.INI")));
  EXPECT_EQ(r.out, "UPPER A " + std::string(kEol));
}

TEST(EndToEndTest, WriteModeReplacesTheOutputFile) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=MAKEFB\nMaxAreas=5\n");
  dir.Write("RUNFB.DAT", "B A\n");
  dir.Write("DO_FB.BAT", "old contents\nsecond line\nthird line\n");
  // The value is upper-cased: DO_FB.BAT is the file written.
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT", "/wdo_fb.bat"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.Read("DO_FB.BAT"), "MAKEFB A B " + std::string(kEol));
  EXPECT_THAT(r.out, Not(HasSubstr("MAKEFB")));
  EXPECT_THAT(Names(dir), Contains("DO_FB.BAT"));
  EXPECT_THAT(Names(dir), Not(Contains("do_fb.bat")));
}

TEST(EndToEndTest, WriteModeReplacesAFileOfTheSameNameInAnotherCase) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=MAKEFB\n");
  dir.Write("RUNFB.DAT", "A\n");
  dir.Write("do_fb.bat", "old\n");
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT", "/wdo_fb.bat"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.Read("do_fb.bat"), "MAKEFB A " + std::string(kEol));
  EXPECT_THAT(Names(dir), Contains("do_fb.bat"));
  EXPECT_THAT(Names(dir), Not(Contains("DO_FB.BAT")));
}

TEST(EndToEndTest, WriteModeCreatesAnEmptyFileWhenNothingIsToBeRebuilt) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=MAKEFB\n");
  dir.Write("RUNFB.DAT", "   \r\n");
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT", "/wEMPTY.BAT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(dir.Exists("EMPTY.BAT"));
  EXPECT_EQ(dir.Read("EMPTY.BAT"), "");
  EXPECT_THAT(Lines(r.out), Contains("Re-building 0 areas."));
}

TEST(EndToEndTest, RunModeStartsTheCommandOncePerBatch) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=" + kRecorder + kNoLengthLimit +
                               "\nPreOptions=-A\nPostOptions=-Q\nMaxAreas=2\n");
  dir.Write("RUNFB.DAT", "N3 N1 N2\n");
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.Read("argv.log"), "-A\nN1\nN2\n-Q\n----\n-A\nN3\n-Q\n----\n");
  EXPECT_THAT(
      Lines(r.out),
      ElementsAre("Korvane V1.2", "INI File:" + Real(dir, "korvane.ini"),
                  "Loading/Sorting....", "3 infile Entries.",
                  "Purged 0 duplicate entries.", "Re-building 3 areas.",
                  "Starting " + kRecorder, "Starting " + kRecorder, "Done."));
}

// No shell ever sees an area name: shell syntax arrives as plain words.
TEST(EndToEndTest, AreaNamesAreNeverInterpretedByAShell) {
  TempDir dir;
  dir.Write("korvane.ini",
            "Command=" + kRecorder + kNoLengthLimit + "\nMaxAreas=10\n");
  dir.Write("RUNFB.DAT",
            "A;touch X\n$(touch${IFS}PWNED)\n`touch${IFS}BQ`\n|touch>PIPE\n");
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.Read("argv.log"),
            "$(touch${IFS}PWNED)\nA;touch\nX\n`touch${IFS}BQ`\n|touch>PIPE\n"
            "----\n");
  EXPECT_FALSE(dir.Exists("X"));
  EXPECT_FALSE(dir.Exists("PWNED"));
  EXPECT_FALSE(dir.Exists("BQ"));
  EXPECT_FALSE(dir.Exists("PIPE"));
}

#if !defined(_WIN32)
// Write mode makes a script: every name must reach the rebuild program
// through sh exactly as run mode hands it on, whatever the shell would
// make of it; plain names stay unquoted.
TEST(EndToEndTest, WrittenScriptHandsTheNamesOnAsRunModeDoes) {
  TempDir dir;
  // The script holds Command as it stands, as the sysop's own shell text:
  // the recorder is named by a link beside the script, so that a blank in
  // the build tree's path does not split it.
  fs::create_symlink(kRecorder, dir.Path() / "rebuild");
  dir.Write("korvane.ini",
            "Command=./rebuild" + kNoLengthLimit + "\nMaxAreas=8\n");
  dir.Write("RUNFB.DAT",
            "GAMES&FUN A|B $HOME (MISC) it's say\"hi\" a;b `id` *\n"
            "#1 ~root x>y {a,b} 100% back\\slash Caf\xC3\xA9 tab\there\n"
            "PLAIN fido.NODELIST a_b,c+d-e/f:g@h=i $(touch${IFS}PWNED)\n");
  const RunResult run = RunProgram(dir.Path(), {"RUNFB.DAT"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string handed_on = dir.Read("argv.log");
  fs::remove(dir.Path() / "argv.log");

  const RunResult write = RunProgram(dir.Path(), {"RUNFB.DAT", "/wfb.sh"});
  ASSERT_EQ(write.exit_code, 0) << write.out;
  const std::string script = dir.Read("fb.sh");
  EXPECT_THAT(script, HasSubstr(" 'GAMES&FUN' "));
  EXPECT_THAT(script, HasSubstr(" PLAIN "));
  EXPECT_THAT(script, HasSubstr(" fido.NODELIST "));
  const RunResult sh = RunProgram(dir.Path(), {"fb.sh"}, "/bin/sh");
  EXPECT_EQ(sh.exit_code, 0) << sh.out << sh.err;
  EXPECT_EQ(dir.Read("argv.log"), handed_on);
  // Nothing in a name did anything in the shell.
  EXPECT_FALSE(dir.Exists("y"));
  EXPECT_FALSE(dir.Exists("PWNED"));
}
#endif

#if defined(_WIN32)
// On Windows write mode makes a batch file: cmd must hand every name to the
// rebuild program as run mode does.
TEST(EndToEndTest, WrittenBatchFileHandsTheNamesOnAsRunModeDoes) {
  TempDir dir;
  // The batch file holds Command as it stands: the recorder is copied
  // beside it, so that a blank in the build tree's path does not split it.
  fs::copy_file(kRecorder, dir.Path() / "rebuild.exe");
  dir.Write("korvane.ini",
            "Command=.\\rebuild.exe" + kNoLengthLimit + "\nMaxAreas=8\n");
  dir.Write("RUNFB.DAT",
            "GAMES&FUN A|B (MISC) 100% a^b x<y z>w $HOME it's\n"
            "PLAIN fido.NODELIST %PATH%\n");
  const RunResult run = RunProgram(dir.Path(), {"RUNFB.DAT"});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string handed_on = dir.Read("argv.log");
  fs::remove(dir.Path() / "argv.log");

  const RunResult write = RunProgram(dir.Path(), {"RUNFB.DAT", "/wfb.bat"});
  ASSERT_EQ(write.exit_code, 0) << write.out;
  EXPECT_THAT(dir.Read("fb.bat"), HasSubstr(" \"GAMES&FUN\" "));
  const RunResult cmd = RunProgram(dir.Path(), {"/c", "fb.bat"},
                                   "C:\\windows\\system32\\cmd.exe");
  EXPECT_EQ(cmd.exit_code, 0) << cmd.out << cmd.err;
  EXPECT_EQ(dir.Read("argv.log"), handed_on);
  EXPECT_FALSE(dir.Exists("w"));
}
#endif

TEST(EndToEndTest, FailingRebuildGivesExitCode1AfterAllBatches) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=" + kRecorder + "\n");
  dir.Write("RUNFB.DAT", "FAIL GOOD\n");
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dir.Read("argv.log"), "FAIL\n----\nGOOD\n----\n");
  EXPECT_THAT(Lines(r.out),
              Contains("Error: " + kRecorder + " ended with exit code 7"));
  EXPECT_EQ(Lines(r.out).back(), "Done.");
}

TEST(EndToEndTest, RebuildProgramThatCannotStartGivesExitCode1) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=" + Real(dir, "no-such-program") + "\n");
  dir.Write("RUNFB.DAT", "A\n");
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT"});
  EXPECT_EQ(r.exit_code, 1);
  // The system's reason, in the system's words.
  const std::string start =
      "Error: unable to start " + Real(dir, "no-such-program");
  if (kWindows) {
    EXPECT_THAT(Lines(r.out),
                Contains(testing::AllOf(testing::StartsWith(start + " ("),
                                        testing::EndsWith(")"))));
  } else {
    EXPECT_THAT(Lines(r.out), Contains(start + " (No such file or directory)"));
  }
  EXPECT_EQ(Lines(r.out).back(), "Done.");
}

#if defined(_WIN32)
// Windows would run a batch file through cmd.exe, which interprets the area
// names: such a Command is refused, and no shell ever runs.
TEST(EndToEndTest, BatchFileCommandIsRefused) {
  TempDir dir;
  dir.Write("rebuild.bat", "@echo ran> ran.txt\r\n");
  for (const std::string command : {"rebuild.bat", ".\\REBUILD.BAT"}) {
    SCOPED_TRACE(command);
    dir.Write("korvane.ini", "Command=" + command + "\n");
    dir.Write("RUNFB.DAT", "A&echo>pwned.txt\n");
    const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(Lines(r.out),
                Contains("Error: unable to start " + command +
                         " (a batch file: name the program, or cmd.exe and "
                         "its options, in Command)"));
    EXPECT_EQ(Lines(r.out).back(), "Done.");
  }
  EXPECT_FALSE(dir.Exists("ran.txt"));
  EXPECT_FALSE(dir.Exists("pwned.txt"));
}
#else
// Windows has no signals: a child ends with an exit code there.
TEST(EndToEndTest, RebuildProgramEndedBySignalIsNamed) {
  TempDir dir;
  dir.Write("rebuild.sh", "#!/bin/sh\nkill -TERM $$\n");
  fs::permissions(dir.Path() / "rebuild.sh", fs::perms::owner_all);
  dir.Write("korvane.ini", "Command=./rebuild.sh\n");
  dir.Write("RUNFB.DAT", "A\n");
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(Lines(r.out),
              Contains("Error: ./rebuild.sh ended with exit code 143 "
                       "(Terminated)"));
}
#endif

TEST(EndToEndTest, MissingAreaListFileGivesExitCode2) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=MAKEFB\n");
  const RunResult r = RunProgram(dir.Path(), {"Missing.Dat", "/w"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(
      Lines(r.err),
      ElementsAre("Korvane V1.2", "INI File:" + Real(dir, "korvane.ini"),
                  "Loading/Sorting....", "Error: Missing.Dat not found !"));
}

TEST(EndToEndTest, UnwritableOutputFileGivesExitCode3) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=MAKEFB\n");
  dir.Write("RUNFB.DAT", "A\n");
  const RunResult r = RunProgram(dir.Path(), {"RUNFB.DAT", "/wnodir/out.bat"});
  EXPECT_EQ(r.exit_code, 3);
  // The name as typed, and the system's reason.
  const testing::Matcher<std::string> line =
      kWindows ? testing::Matcher<std::string>(
                     StartsWith("Error: unable to write nodir/out.bat ("))
               : Eq("Error: unable to write nodir/out.bat (No such file or "
                    "directory)");
  EXPECT_THAT(Lines(r.out).back(), line);
  EXPECT_THAT(Lines(r.out), Not(Contains("Done.")));
}

TEST(EndToEndTest, TosserLogRunAndTheNextRunAfterIt) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=MAKEFB\nMaxAreas=5\n");
  dir.Write("FArea.Dat", Fixture("linux/FArea.Dat"));
  dir.Write("RUNFB.DAT", "UTILS\n");
  const std::string log =
      "+ 19 Dec 04:10:00 SEAL ACCEPTING NEWS.ZIP D:\\FILES\\NEWS\\\r\n"
      "+ 19 Dec 04:10:01 SEAL ACCEPTING OTHER.ZIP D:\\FILES\\NOWHERE\\\r\n"
      "+ 19 Dec 04:10:02 SEAL ACCEPTING KERNEL.TGZ /var/max/files/linux/\r\n";
  dir.Write("seal.log", log);
  // The switch values are upper-cased; the files are found all the same.
  const std::vector<std::string> args = {"RUNFB.DAT", "/w", "/TNSEAL",
                                         "/TLseal.log", "/Afarea.dat"};

  RunOptions screen;
  screen.screen = true;
  const RunResult first = RunProgram(dir.Path(), args, screen);
  EXPECT_EQ(first.exit_code, 0);
  // On Windows /var/max/files/linux/ is a folder of the current drive,
  // which no area of this Linux board claims.
  std::vector<std::string> expected = {
      "Korvane V1.2", "INI File:" + Real(dir, "korvane.ini"),
      "Loading/Sorting....", "Warning: no file area for D:\\FILES\\NOWHERE"};
  if (kWindows) {
    expected.push_back("Warning: no file area for /var/max/files/linux");
  }
  const std::vector<std::string> rest = {
      "Maximus Version 3 area file.",
      kWindows ? "1 File Tosser entries." : "2 File Tosser entries.",
      "1 infile Entries.",
      "Purged 0 duplicate entries.",
      kWindows ? "Re-building 2 areas." : "Re-building 3 areas.",
      kWindows ? "MAKEFB NEWS UTILS " : "MAKEFB LINUX NEWS UTILS ",
      "Done."};
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_THAT(Lines(first.out), testing::ElementsAreArray(expected));
  const std::string after_first = dir.Read("seal.log");
  ASSERT_EQ(after_first.rfind(log, 0), 0u);
  const std::string entry = after_first.substr(log.size());
  // ": dd Mon hh:mm:ss KVR  Korvane : 3 areas processed" and CR LF.
  ASSERT_EQ(entry.size(), 52u);
  EXPECT_EQ(entry.substr(0, 2), ": ");
  EXPECT_EQ(entry.substr(17), kWindows
                                  ? " KVR  Korvane : 2 areas processed\r\n"
                                  : " KVR  Korvane : 3 areas processed\r\n");

  // The next run sees its own entry and nothing accepted after it.
  const RunResult second = RunProgram(dir.Path(), args, screen);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_THAT(Lines(second.out),
              Contains("Encountered Korvane Scan at " + entry.substr(2, 15)));
  EXPECT_THAT(Lines(second.out), Contains("0 File Tosser entries."));
  EXPECT_THAT(Lines(second.out), Contains("MAKEFB UTILS "));
}

TEST(EndToEndTest, MaximusTwoAreaFile) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=MAKEFB\n");
  dir.Write("Area.Dat", Fixture("dos-style/Area.Dat"));
  dir.Write("RUNFB.DAT", "");
  dir.Write("TICK.LOG",
            "+ 19 Dec 04:10:00 SEAL ACCEPTING NEWS.ZIP D:\\FILES\\NEWS\\\r\n");
  const RunResult r = RunProgram(
      dir.Path(), {"RUNFB.DAT", "/w", "/TNSEAL", "/TLTICK.LOG", "/AAREA.DAT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(Lines(r.err), Contains("Maximus Version 2 area file."));
  EXPECT_THAT(Lines(r.err), Contains("1 File Tosser entries."));
}

TEST(EndToEndTest, MissingAreaFileLeavesTheLogUntouched) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=MAKEFB\n");
  dir.Write("RUNFB.DAT", "A\n");
  const std::string log =
      "+ 19 Dec 04:10:00 SEAL ACCEPTING NEWS.ZIP D:\\FILES\\NEWS\\\r\n";
  dir.Write("TICK.LOG", log);
  const RunResult r = RunProgram(
      dir.Path(), {"RUNFB.DAT", "/w", "/TNSEAL", "/TLTICK.LOG", "/ANONE.DAT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(Lines(r.err), Contains("Error: NONE.DAT not found !"));
  EXPECT_EQ(dir.Read("TICK.LOG"), log);
}

}  // namespace
}  // namespace korvane::e2e
