// What an operator sees of the output: standard output that carries nothing
// but the command lines with "/w", the dry run, and area names kept whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "areafile/area_file_writer_test_util.h"
#include "e2e_harness.h"
#include "operator_board.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using ::testing::Contains;
using ::testing::ElementsAre;

// ---------------------------------------------------------------------------
// "/w" without a file name: standard output carries the command lines alone.

TEST_F(Board, WriteModeToStandardOutputCarriesOnlyTheCommandLines) {
  // No area claims NOWHERE, so the run has a warning to print, and the test can see which stream
  // carries it.
  dir_.Write("SEAL.LOG", kTossLog + Accepting("A.ZIP", "D:\\FILES\\NOWHERE"));
  // The name is longer than the board's MaxLength=255; the command line and both warnings below
  // are expected to show 255 of its 300 letters.
  dir_.Write("RUNFB.DAT", "NODELIST\r\n" + std::string(300, 'L') + "\r\n");
  const std::vector<std::string> args = With({"RUNFB.DAT", "/w"}, kTosser);
  // RunProgram without the screen option keeps the two streams apart; Screen would join them and
  // hide a report line that strayed into the script.
  const RunResult r = RunProgram(dir_.Path(), args);
  EXPECT_EQ(r.exit_code, 0);
  // Byte for byte: "korvane RUNFB.DAT /w > fb.sh" gives a script.
  const std::string eol(kEol);
  // "MAKEFB " plus 255 letters already passes MaxLength, so the long name gets a command of its
  // own. L sorts before N, which puts it first.
  EXPECT_EQ(r.out, "MAKEFB " + std::string(255, 'L') + " " + eol +
                       "MAKEFB NEWS NODELIST UTILS " + eol);
  const std::vector<std::string> err = Lines(r.err);
  // An assertion, not an expectation: the indexing and begin() + 2 below would run past the end of
  // a shorter list.
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err[0], "Korvane V1.2");
  EXPECT_THAT(err[1], ::testing::StartsWith("INI File:"));
  // Three files were accepted but only two entries count, since NOWHERE leads to no area. With the
  // two names of the area list that makes the 4 areas.
  EXPECT_THAT(
      std::vector<std::string>(err.begin() + 2, err.end()),
      ElementsAre(
          "Loading/Sorting....", "Warning: no file area for D:\\FILES\\NOWHERE",
          "Maximus Version 3 area file.", "2 File Tosser entries.",
          "2 infile Entries.", "Warning: area NODELIST is not in FAREA.DAT",
          "Warning: area " + std::string(255, 'L') + " is not in FAREA.DAT",
          "Purged 0 duplicate entries.", "Re-building 4 areas.",
          "Warning: area " + std::string(255, 'L') + " exceeds MaxLength",
          "Done."));
}

TEST_F(Board, WriteModeToStandardOutputSendsErrorsToStandardError) {
  const RunResult missing = RunProgram(dir_.Path(), {"NOPE.DAT", "/w"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_THAT(Lines(missing.err), Contains("Error: NOPE.DAT not found !"));

  // Every other mode keeps every line on standard output.
  const RunResult to_file =
      RunProgram(dir_.Path(), With({"RUNFB.DAT", "/wOUT.BAT"}, kTosser));
  // With the commands going to a named file, standard output is free for the report again.
  EXPECT_EQ(to_file.err, "");
  EXPECT_THAT(Lines(to_file.out), Contains("Done."));
  EXPECT_EQ(dir_.Read("OUT.BAT"), "MAKEFB NEWS UTILS " + std::string(kEol));
}

// ---------------------------------------------------------------------------
// The dry run.

TEST_F(Board, DryRunShowsTheRoadOfEachFileAndChangesNothing) {
  // OLD.ZIP stands before the completion entry and so must not appear in the report. Of the four
  // files after it, UPLOAD has no area, which leaves 3 tosser entries; CDGAMES from the area list
  // makes 4 areas.
  dir_.Write("SEAL.LOG",
             Accepting("OLD.ZIP", "D:\\FILES\\UTILS\\") + kEntry + kTossLog +
                 Accepting("NODELIST.Z51", "D:\\FILES\\NODELIST\\") +
                 Accepting("X.ZIP", "D:\\FILES\\UPLOAD\\"));
  dir_.Write("RUNFB.DAT", "CDGAMES\r\n");
  // Old content in the output file lets the snapshot show whether the /wOUT.BAT run overwrote it.
  dir_.Write("OUT.BAT", "old batch\r\n");
  // MaxAreas=2 splits the four areas into two commands. They are sorted without regard to case:
  // fido.NODELIST comes before NEWS, where a byte order would put it last.
  dir_.Write("korvane.ini",
             "Command=" + kMakefb + "\nMaxAreas=2\nPreOptions=-p\n");
  // If the program were started after all, the new file RAN would show up in the snapshot.
  InstallMakefb(dir_, "touch RAN", "touch RAN\n");
  const std::map<std::string, std::string> before = Snapshot();

  // Run mode and write mode must give the same report, with the switch before the area list file
  // or at the very end.
  for (const std::vector<std::string>& args :
       {With({"--dry-run", "RUNFB.DAT"}, kTosser),
        With({"RUNFB.DAT", "/wOUT.BAT"}, With(kTosser, {"--dry-run"}))}) {
    const RunResult r = Screen(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_THAT(
        Report(r),
        ElementsAre(
            "Loading/Sorting....",
            "Encountered Korvane Scan at 18 Dec 22:45:30",
            "Warning: no file area for D:\\FILES\\UPLOAD",
            "Maximus Version 3 area file.", "3 File Tosser entries.",
            "1 infile Entries.", "Purged 0 duplicate entries.",
            "Re-building 4 areas.", "  D:\\FILES\\NEWS\\FNEWS351.ZIP -> NEWS",
            "  D:\\FILES\\UTILS\\PKZ204G.EXE -> UTILS",
            "  D:\\FILES\\NODELIST\\NODELIST.Z51 -> fido.NODELIST",
            "  D:\\FILES\\UPLOAD\\X.ZIP -> no area",
            kMakefb + " -p CDGAMES fido.NODELIST ", kMakefb + " -p NEWS UTILS ",
            "Dry run: nothing was started, written or appended.", "Done."));
    // No command started, no file written or created, no entry appended.
    EXPECT_EQ(Snapshot(), before);
  }
}

// A dry run ends with the exit code the run would end with, having met
// what the run meets later with the run's own lines: a Command that cannot
// be started (run mode, when there is a batch), a /w file that cannot be
// created. Each case runs dry first, then for real.
TEST_F(Board, DryRunEndsAsTheRunWould) {
  struct Case {
    const char* name;
    // Empty stands for the plain MAKEFB configuration that the loop writes.
    std::string ini;
    std::vector<std::string> args;
    std::string area_list;
    int exit_code;
    std::string error;  // the one Error: line, or empty
  };
  // A program named by its path, in the board's folder, that is not there.
  const std::string nosuch = ProgramView(dir_.Path()) + kSep + "nosuch";
  // On Windows the expected text stops at the bracket, so the system's reason is not compared; the
  // check below looks only at the beginning of the error line.
  const std::string start_error =
      "Error: unable to start " + nosuch +
      (kWindows ? " (" : " (No such file or directory)");
  const std::vector<Case> cases = {
      {"Fine", "", With({"RUNFB.DAT", "/wOUT.BAT"}, kTosser), "", 0, ""},
      {"CommandMissing", "Command=" + nosuch + "\n",
       With({"RUNFB.DAT"}, kTosser), "", 1, start_error},
      // Nothing to start: no batch, or write mode.
      {"CommandMissingNoBatch",
       "Command=" + nosuch + "\n",
       {"RUNFB.DAT"},
       "",
       0,
       ""},
      {"CommandMissingWriteMode", "Command=" + nosuch + "\n",
       With({"RUNFB.DAT", "/wOUT.BAT"}, kTosser), "", 0, ""},
      {"OutputFolderMissing", "",
       With({"RUNFB.DAT", "/wnodir/out.bat"}, kTosser), "", 3,
       kWindows ? "Error: unable to write nodir/out.bat ("
                : "Error: unable to write nodir/out.bat (No such file or "
                  "directory)"},
      {"TosserWroteNoLine",
       "",
       {"RUNFB.DAT", "/w", "/TNSAEL", "/TLSEAL.LOG", "/AFAREA.DAT"},
       "",
       6,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The real run of the case before may have appended a completion entry, after which the
    // accepted files would no longer count. Each case therefore starts from a fresh log.
    dir_.Write("SEAL.LOG", kTossLog);
    dir_.Write("RUNFB.DAT", c.area_list);
    dir_.Write("korvane.ini",
               c.ini.empty() ? "Command=MAKEFB\nMaxAreas=50\n" : c.ini);
    // The real runs in write mode leave this file behind; removing it when it is absent is no
    // error.
    fs::remove(dir_.Path() / "OUT.BAT");
    const std::map<std::string, std::string> before = Snapshot();
    // The dry run has to come first: it leaves the board as it was, so the real run meets the same
    // state.
    const RunResult dry = Screen(With(c.args, {"--dry-run"}));
    EXPECT_EQ(dry.exit_code, c.exit_code) << dry.out;
    EXPECT_EQ(Snapshot(), before);
    const std::vector<std::string> lines = Lines(dry.out);
    // Guards the subtraction below, which would wrap around on an unsigned size smaller than 2.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "Dry run: nothing was started, written or appended.");
    std::vector<std::string> errors;
    for (const std::string& line : lines) {
      if (line.starts_with("Error: ")) {
        errors.push_back(line);
      }
    }
    if (c.error.empty()) {
      EXPECT_THAT(errors, ::testing::IsEmpty());
    } else {
      ASSERT_EQ(errors.size(), 1u) << dry.out;
      EXPECT_EQ(errors[0].substr(0, c.error.size()), c.error);
    }
    // The real run works on the same board with the same arguments, less the switch, so the exit
    // codes can be compared directly.
    const RunResult real = Screen(c.args);
    EXPECT_EQ(real.exit_code, dry.exit_code) << real.out;
  }
}

TEST_F(Board, DryRunWithWriteModeToStandardOutputKeepsItsCommandsAlone) {
  const RunResult r =
      RunProgram(dir_.Path(), With({"RUNFB.DAT", "/w", "--dry-run"}, kTosser));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "MAKEFB NEWS UTILS " + std::string(kEol));
  // The road of each file is report, not command, so it goes to standard error here.
  EXPECT_THAT(Lines(r.err),
              Contains("  D:\\FILES\\NEWS\\FNEWS351.ZIP -> NEWS"));
  EXPECT_EQ(dir_.Read("SEAL.LOG"), kTossLog);
}

TEST_F(Board, DryRunAloneIsAnEmptyCommandLine) {
  // The switch does not count as an argument: the run shows the usage text and ends with 0.
  const RunResult r = Screen({"--dry-run"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(Lines(r.out), Contains("Runs the filebase rebuild as few times "
                                     "as possible."));
}

// ---------------------------------------------------------------------------
// Area names are never cut.

TEST_F(Board, LongAreaNamesReachTheRebuildProgramWhole) {
  const std::string name30 = "AMATEUR_RADIO_LOGGING_SOFTWARE";
  const std::string name60 =
      "AMATEUR_RADIO_LOGGING_SOFTWARE_AND_CONTEST_LOGGING_UTILITIES";
  const std::string name40 = "AMATEUR_RADIO_LOGGING_SOFTWARE_FOR_LINUX";
  // The test is only worth something at these lengths, so a mistyped name stops it here.
  ASSERT_EQ(name60.size(), 60u);
  ASSERT_EQ(name40.size(), 40u);
  dir_.Write("FAREA.DAT", test::FAreaDatFile({{name30, "D:\\FILES\\HAM\\"},
                                              {name60, "D:\\FILES\\CONTEST"}}));
  dir_.Write("AREA.DAT", test::AreaDatFile({{name40, "D:\\FILES\\HAM\\", ""}}));
  // The log writes CONTEST with a closing backslash and the area file without one; the two must
  // still match.
  dir_.Write("SEAL.LOG", Accepting("LOG.ZIP", "D:\\FILES\\HAM\\") +
                             Accepting("CW.ZIP", "D:\\FILES\\CONTEST\\"));
  // Kept because the first run appends its entry to the log; without the restored text the second
  // run would find no new files.
  const std::string log = dir_.Read("SEAL.LOG");
  const RunResult three =
      RunProgram(dir_.Path(), With({"RUNFB.DAT", "/w"}, kTosser));
  EXPECT_EQ(three.out,
            "MAKEFB " + name30 + " " + name60 + " " + std::string(kEol));
  dir_.Write("SEAL.LOG", log);
  const RunResult two = RunProgram(
      dir_.Path(), {"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AAREA.DAT"});
  // This area file has no area for CONTEST, so one name is left; the warning about it goes to
  // standard error.
  EXPECT_EQ(two.out, "MAKEFB " + name40 + " " + std::string(kEol));
}

}  // namespace
}  // namespace korvane::e2e
