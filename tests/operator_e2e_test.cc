// What an operator sees when something is wrong: the warnings and the exit
// codes. Each run is made as a user would make it, on a board in a
// temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "operator_board.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using ::testing::Contains;
using ::testing::ElementsAre;

// ---------------------------------------------------------------------------
// Each warning, with an input that causes it and one that must not.

struct WarningCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  std::string name;
  std::string log;        // SEAL.LOG
  std::string area_list;  // RUNFB.DAT
  // Passed to the program unchanged, in this order. The order matters, since warnings about
  // arguments are expected in argument order.
  std::vector<std::string> args;
  std::vector<std::string> warnings;  // exactly these, in this order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WarningCase. Without it a failing case would be shown as raw bytes instead of by name.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

// Board's SetUp runs anew for each case, so no log or entry carries over from one case to the
// next.
class WarningTest : public Board,
                    public ::testing::WithParamInterface<WarningCase> {};

// Overwrites the log and the area list that SetUp wrote, then makes one run. Each case passes "/w"
// in some form, so MAKEFB, which the board does not contain, is never started.
TEST_P(WarningTest, PointsAtTheMistake) {
  const WarningCase& c = GetParam();
  dir_.Write("SEAL.LOG", c.log);
  dir_.Write("RUNFB.DAT", c.area_list);
  const RunResult r = Screen(c.args);
  // Both the order and the number must match, so an empty list in the table demands a run without
  // any warning.
  EXPECT_THAT(Warnings(r), ::testing::ElementsAreArray(c.warnings)) << r.out;
  // A warning changes neither the run nor its exit code.
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Lines(r.out).back(), "Done.");
}

const std::string kTogether =
    "Warning: /TN, /TL and /A go together; the tosser log is not read";

// The table pairs inputs that warn with near neighbours that must stay silent. A new warning needs
// both kinds here.
std::vector<WarningCase> WarningCases() {
  // Without tosser switches the log plays no part, so these runs depend on the area list alone.
  const std::vector<std::string> w = {"RUNFB.DAT", "/w"};
  // With takes its first argument by value, so w itself stays without the tosser switches.
  const std::vector<std::string> all = With(w, kTosser);
  // Columns are name, log, area list, arguments, warnings. Repeats are judged without regard to
  // case: in NamesTheAreaFileDoesNotKnow, NODELIST, nodelist and NODELIST give one warning, while
  // FIDO.nodediff is known and gives none. EverySwitchKnown ends with a second /TN; the first one
  // counts, or the run would warn that IGNORED wrote no line. A bare /TN counts as not given, so
  // BareTosserNameLeavesTwo gets the "go together" warning.
  return {
      // Arguments.
      {"UnknownSwitch",
       kTossLog,
       "",
       With(all, {"/verbose", "/q"}),
       {"Warning: unknown argument /verbose", "Warning: unknown argument /q"}},
      {"BlankAfterW",
       kTossLog,
       "",
       {"RUNFB.DAT", "/W", "out.bat"},
       {"Warning: unknown argument out.bat"}},
      {"EverySwitchKnown",
       kTossLog,
       "",
       With(all, {"/DEBUG", "--dry-run", "/wOTHER.BAT", "/TNIGNORED"}),
       {}},
      {"OneTosserSwitch",
       kTossLog,
       "",
       {"RUNFB.DAT", "/w", "/TNSAEL"},
       {kTogether}},
      {"TwoTosserSwitches",
       kTossLog,
       "",
       {"RUNFB.DAT", "/TLSEAL.LOG", "/w", "/TNSEAL"},
       {kTogether}},
      {"BareTosserNameLeavesTwo",
       kTossLog,
       "",
       {"RUNFB.DAT", "/w", "/TN", "/TLSEAL.LOG", "/AFAREA.DAT"},
       {kTogether}},
      // In argument order, the tosser warning where the first of its
      // switches stands.
      {"ArgumentOrder",
       kTossLog,
       "",
       {"RUNFB.DAT", "/q", "/TLSEAL.LOG", "/verbose", "/w"},
       {"Warning: unknown argument /q", kTogether,
        "Warning: unknown argument /verbose"}},
      {"AreaListFileAlone", kTossLog, "NEWS\r\n", w, {}},

      // Directories no area claims: once per directory (compared as the
      // lookup compares them), as the first line wrote it; only files since
      // the last completion entry count.
      {"UnclaimedDirectory",
       kTossLog + Accepting("A.ZIP", "D:\\FILES\\NOWHERE\\") +
           Accepting("B.ZIP", "d:\\files\\nowhere") +
           Accepting("C.ZIP", "D:\\FILES\\UPLOAD"),
       "",
       all,
       {"Warning: no file area for D:\\FILES\\NOWHERE",
        "Warning: no file area for D:\\FILES\\UPLOAD"}},
      {"UnclaimedDirectoryBeforeTheLastEntry",
       Accepting("A.ZIP", "D:\\FILES\\NOWHERE\\") + kEntry + kTossLog,
       "",
       all,
       {}},
      {"EveryDirectoryClaimed", kTossLog, "", all, {}},

      // A tosser that wrote no line.
      {"MisspeltTosser",
       kTossLog,
       "",
       With(w, {"/TNSAEL", "/TLSEAL.LOG", "/AFAREA.DAT"}),
       {"Warning: tosser SAEL wrote no line in SEAL.LOG"}},
      {"TosserWithoutAcceptedFiles",
       "+ 19 Dec 03:12:40 SEAL Begin\r\n",
       "",
       all,
       {}},

      // Names the area file does not know.
      {"NamesTheAreaFileDoesNotKnow",
       kTossLog,
       "fido.NODELIST FIDO.nodediff NODELIST nodelist\r\n"
       "AMATEUR_RADIO_LOGGING NEWS NODELIST\r\n",
       all,
       {"Warning: area NODELIST is not in FAREA.DAT",
        "Warning: area AMATEUR_RADIO_LOGGING is not in FAREA.DAT"}},
      {"NamesCheckedWithTheAreaFileAlone",
       kTossLog,
       "NODELIST NEWS\r\n",
       {"RUNFB.DAT", "/w", "/AAREA.DAT"},
       {kTogether, "Warning: area NODELIST is not in AREA.DAT"}},
      {"NamesNotCheckedWithoutTheAreaFile", kTossLog, "NODELIST\r\n", w, {}},
      {"NamesNotCheckedWithAnUnreadableAreaFile",
       kTossLog,
       "NODELIST\r\n",
       {"RUNFB.DAT", "/w", "/ANONE.DAT"},
       {kTogether}},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, WarningTest,
                         ::testing::ValuesIn(WarningCases()),
                         [](const ::testing::TestParamInfo<WarningCase>& i) {
                           return i.param.name;
                         });

// Checks where each warning stands among the ordinary report lines, which WarningTest cannot see
// because it filters the other lines out.
TEST_F(Board, WarningsStandWhereTheyBelong) {
  dir_.Write("SEAL.LOG", kTossLog + Accepting("A.ZIP", "D:\\FILES\\NOWHERE\\"));
  dir_.Write("RUNFB.DAT", "NODELIST\r\n");
  const RunResult r = Screen(With({"RUNFB.DAT", "/w", "/x"}, kTosser));
  // A.ZIP belongs to no area, so three accepted files give only 2 tosser entries. NODELIST is
  // unknown to the area file but is still rebuilt: NEWS and UTILS from the log plus NODELIST make
  // 3 areas.
  EXPECT_THAT(Report(r),
              ElementsAre("Warning: unknown argument /x", "Loading/Sorting....",
                          "Warning: no file area for D:\\FILES\\NOWHERE",
                          "Maximus Version 3 area file.",
                          "2 File Tosser entries.", "1 infile Entries.",
                          "Warning: area NODELIST is not in FAREA.DAT",
                          "Purged 0 duplicate entries.", "Re-building 3 areas.",
                          "MAKEFB NEWS NODELIST UTILS ", "Done."));
}

// Two runs on one log: the first with a wrong tosser name, the second with the right one. An entry
// written by the first would put both files before the last completion entry, and the second would
// find nothing to rebuild.
TEST_F(Board, MisspeltTosserWritesNoEntrySoTheRightNameStillFindsTheFiles) {
  const RunResult wrong =
      Screen({"RUNFB.DAT", "/w", "/TNSAEL", "/TLSEAL.LOG", "/AFAREA.DAT"});
  EXPECT_EQ(wrong.exit_code, 0);
  EXPECT_THAT(Lines(wrong.out), Contains("0 File Tosser entries."));
  // Compared byte for byte, so neither an entry nor any other change slips through.
  EXPECT_EQ(dir_.Read("SEAL.LOG"), kTossLog);
  const RunResult right = Screen(With({"RUNFB.DAT", "/w"}, kTosser));
  EXPECT_THAT(Lines(right.out), Contains("MAKEFB NEWS UTILS "));
  EXPECT_TRUE(EntryAppended(kTossLog));
}

// ---------------------------------------------------------------------------
// The exit codes, as one table of runs.

struct ExitCase {
  std::string name;
  // Runs after the default board is complete, so it can remove or replace any part of it.
  std::function<void(const TempDir&)> prepare;
  std::vector<std::string> args;
  int exit_code;
  // Kept apart from the exit code because 0 does not imply an entry: a dry run and a tosser that
  // wrote no line both end with 0 and append nothing.
  bool entry;  // a completion entry is appended
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitCodeTest : public Board,
                     public ::testing::WithParamInterface<ExitCase> {};

// Builds a board on which a run succeeds, lets the case break one thing, then checks the exit code
// and the log together.
TEST_P(ExitCodeTest, TellsWhatHappened) {
  const ExitCase& c = GetParam();
  dir_.Write("RUNFB.DAT", "NEWS\r\n");
  // Must come before prepare: RebuildFails installs its own makefb over this one, and
  // RebuildCannotStart deletes it.
  InstallMakefb(dir_, "exit 0", "exit 0\n");
  dir_.Write("korvane.ini", "Command=" + kMakefb + "\nMaxAreas=50\n");
  c.prepare(dir_);
  // Read after prepare, since AreaFileDamaged rewrites the log. An earlier copy would not be the
  // start of the log that the run sees.
  const std::string log_before = dir_.Read("SEAL.LOG");
  const RunResult r = Screen(c.args);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  // EntryAppended also requires the old bytes to be unchanged at the front, but it returns false
  // for any log that fails this, not only for an untouched one.
  EXPECT_EQ(EntryAppended(log_before), c.entry) << dir_.Read("SEAL.LOG");
  // A run that printed an error line never ends with 0.
  if (r.out.find("Error: ") != std::string::npos) {
    EXPECT_NE(r.exit_code, 0);
  }
}

// For cases that differ only in their arguments.
void Nothing(const TempDir&) {}

// The codes told apart are 0 for a finished run, 1 for a log, area file or rebuild that failed, 2
// for a missing area list and 3 for an output file that cannot be written.
std::vector<ExitCase> ExitCases() {
  // No "/w" here, so these runs start makefb unless a case adds a write mode or a dry run.
  const std::vector<std::string> run = With({"RUNFB.DAT"}, kTosser);
  const auto script = [](const std::string& body, const std::string& steps) {
    // Captures copies, because the step runs long after the strings passed to script are gone.
    return [body, steps](const TempDir& d) { InstallMakefb(d, body, steps); };
  };
  return {
      {"EverythingDone", Nothing, run, 0, true},
      {"WriteModeDone", Nothing, With(run, {"/wOUT.BAT"}), 0, true},
      {"AreaListFileMissing",
       [](const TempDir& d) { fs::remove(d.Path() / "RUNFB.DAT"); }, run, 2,
       false},
      {"LogMissing",
       [](const TempDir& d) { fs::remove(d.Path() / "SEAL.LOG"); }, run, 1,
       false},
      {"AreaFileMissing",
       [](const TempDir& d) { fs::remove(d.Path() / "FAREA.DAT"); }, run, 1,
       false},
      // A lookup reads past the end of the cut file.
      {"AreaFileDamaged",
       [](const TempDir& d) {
         // Keeps only the first 500 bytes, so the file exists and opens but ends too early.
         d.Write("FAREA.DAT", Fixture("dos-style/FArea.Dat").substr(0, 500));
         // The added file asks for the directory whose lookup runs off the cut file.
         d.Write("SEAL.LOG",
                 kTossLog + Accepting("L.ZIP", "D:\\FILES\\HAMRADIO\\LOGGING"));
       },
       run, 1, false},
      {"OutputFileUnwritable", Nothing, With(run, {"/wNODIR/OUT.BAT"}), 3,
       false},
      {"TosserWroteNoLine",
       Nothing,
       {"RUNFB.DAT", "/TNSAEL", "/TLSEAL.LOG", "/AFAREA.DAT"},
       0,
       false},
      {"DryRun", Nothing, With(run, {"--dry-run"}), 0, false},
      {"DryRunWithAreaFileMissing",
       [](const TempDir& d) { fs::remove(d.Path() / "FAREA.DAT"); },
       With(run, {"--dry-run"}), 1, false},
      {"RebuildFails", script("exit 9", "exit 9\n"), run, 1, false},
      {"RebuildCannotStart",
       [](const TempDir& d) { fs::remove(d.Path() / kMakefbFile); }, run, 1,
       false},
      {"WarningsOnly", Nothing, With(run, {"/verbose"}), 0, true},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitCodeTest, ::testing::ValuesIn(ExitCases()),
                         [](const ::testing::TestParamInfo<ExitCase>& i) {
                           // Gives names such as Cases/ExitCodeTest.TellsWhatHappened/LogMissing,
                           // so one case can be picked with a filter.
                           return i.param.name;
                         });

}  // namespace
}  // namespace korvane::e2e
