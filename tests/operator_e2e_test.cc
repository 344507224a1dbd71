// What an operator sees when something is wrong: the warnings and the exit
// codes. Each run is made as a user would make it, on a board in a
// temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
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
using ::testing::HasSubstr;
using ::testing::Not;

// ---------------------------------------------------------------------------
// Each warning, with an input that causes it and one that must not.

struct WarningCase {
  std::string name;
  std::string log;        // SEAL.LOG
  std::string area_list;  // RUNFB.DAT
  std::vector<std::string> args;
  std::vector<std::string> warnings;  // exactly these, in this order
  // 0: the warnings change nothing. 6: they withhold the completion entry.
  int exit_code = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WarningCase. Without it a failing case would be shown as raw bytes instead of by name.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

// Board's SetUp runs anew for each case, so no log or entry carries over from one case to the
// next.
class WarningTest : public Board,
                    public ::testing::WithParamInterface<WarningCase> {};

TEST_P(WarningTest, PointsAtTheMistake) {
  const WarningCase& c = GetParam();
  dir_.Write("SEAL.LOG", c.log);
  dir_.Write("RUNFB.DAT", c.area_list);
  const RunResult r = Screen(c.args);
  EXPECT_THAT(Warnings(r), ::testing::ElementsAreArray(c.warnings)) << r.out;
  // A warning changes nothing in the run; those that say the set-up looks
  // wrong withhold the entry and end with exit code 6.
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  EXPECT_EQ(Lines(r.out).back(), "Done.");
  if (c.exit_code == 6) {
    EXPECT_EQ(dir_.Read("SEAL.LOG"), c.log);
  }
}

std::vector<WarningCase> WarningCases() {
  const std::vector<std::string> w = {"RUNFB.DAT", "/w"};
  const std::vector<std::string> all = With(w, kTosser);
  return {
      // Every switch known: no warning.
      {"EverySwitchKnown",
       kTossLog,
       "",
       With(all, {"/DEBUG", "--dry-run", "/wOTHER.BAT", "/TNIGNORED"}),
       {}},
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

      // A tosser that wrote no line, or no accepted-file line.
      {"MisspeltTosser",
       kTossLog,
       "",
       With(w, {"/TNSAEL", "/TLSEAL.LOG", "/AFAREA.DAT"}),
       {"Warning: tosser SAEL wrote no line in SEAL.LOG"},
       6},
      {"TosserWithoutAcceptedFiles",
       "+ 19 Dec 03:12:40 SEAL Begin\r\n",
       "",
       all,
       {"Warning: tosser SEAL logged no ACCEPTING line in SEAL.LOG"},
       6},
      // Accepted files before the last entry still show the tosser's
      // wording is right.
      {"TosserQuietSinceTheLastEntry",
       Accepting("A.ZIP", "D:\\FILES\\NEWS\\") + kEntry +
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
       {"Warning: area NODELIST is not in AREA.DAT"}},
      {"NamesNotCheckedWithoutTheAreaFile", kTossLog, "NODELIST\r\n", w, {}},
      {"NamesNotCheckedWithAMissingAreaFile",
       kTossLog,
       "NODELIST\r\n",
       {"RUNFB.DAT", "/w", "/ANONE.DAT"},
       {}},
      // As the rebuild program compares them: a division names no area,
      // and "*" at the end stands for every area the text before it begins.
      {"DivisionNamesNoArea",
       kTossLog,
       "fido FIDO.* fido.node* news* NEWS *\r\n",
       {"RUNFB.DAT", "/w", "/AFAREA.DAT"},
       {"Warning: area fido is not in FAREA.DAT"}},
      {"WildcardThatMatchesNothing",
       kTossLog,
       "fido.x* othernet.*\r\n",
       {"RUNFB.DAT", "/w", "/AFAREA.DAT"},
       {"Warning: area fido.x* is not in FAREA.DAT",
        "Warning: area othernet.* is not in FAREA.DAT"}},
      {"NamesNotCheckedWithAMessageAreaFile",
       kTossLog,
       "NODELIST\r\n",
       {"RUNFB.DAT", "/w", "/AMAREA.DAT"},
       {}},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, WarningTest,
                         ::testing::ValuesIn(WarningCases()),
                         [](const ::testing::TestParamInfo<WarningCase>& i) {
                           return i.param.name;
                         });

// ---------------------------------------------------------------------------
// Mistakes in the command line and the configuration that refuse the run
// before anything is done, and arguments as typed.

struct RefusalCase {
  std::string name;
  std::vector<std::string> args;
  std::string ini;                  // korvane.ini; empty: the board's
  std::vector<std::string> errors;  // exactly these; none: not refused
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public Board,
                    public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, NothingIsDone) {
  const RefusalCase& c = GetParam();
  if (!c.ini.empty()) {
    dir_.Write("korvane.ini", c.ini);
  }
  const std::map<std::string, std::string> before = Snapshot();
  const RunResult r = Screen(c.args);
  if (c.errors.empty()) {
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(Lines(r.out).back(), "Done.");
    return;
  }
  EXPECT_EQ(r.exit_code, 6) << r.out;
  EXPECT_THAT(Report(r), ::testing::ElementsAreArray(c.errors)) << r.out;
  // No command, no file, no entry.
  EXPECT_EQ(Snapshot(), before);
}

std::vector<RefusalCase> RefusalCases() {
  const std::string together = "Error: /TN, /TL and /A go together";
  const std::vector<std::string> all = With({"RUNFB.DAT", "/w"}, kTosser);
  return {
      {"UnknownSwitch",
       With(all, {"/verbose", "/q"}),
       "",
       {"Error: unknown argument /verbose", "Error: unknown argument /q"}},
      {"BlankAfterW",
       {"RUNFB.DAT", "/W", "out.bat"},
       "",
       {"Error: unknown argument out.bat"}},
      {"MisspeltDryRun",
       With({"RUNFB.DAT", "--dryrun"}, kTosser),
       "",
       {"Error: unknown argument --dryrun"}},
      {"OneTosserSwitch", {"RUNFB.DAT", "/w", "/TNSAEL"}, "", {together}},
      {"TwoTosserSwitches",
       {"RUNFB.DAT", "/TLSEAL.LOG", "/w", "/TNSEAL"},
       "",
       {together}},
      {"BareTosserNameLeavesTwo",
       {"RUNFB.DAT", "/w", "/TN", "/TLSEAL.LOG", "/AFAREA.DAT"},
       "",
       {together}},
      // In argument order, the tosser line where the first of its switches
      // stands.
      {"ArgumentOrder",
       {"RUNFB.DAT", "/q", "/TLSEAL.LOG", "/verbose", "/w"},
       "",
       {"Error: unknown argument /q", together,
        "Error: unknown argument /verbose"}},
      // No mistake: every switch, the area file alone, a dry run.
      {"EverySwitch",
       With(all, {"/DEBUG", "--dry-run", "/wOTHER.BAT"}),
       "",
       {}},
      {"AreaFileAlone", {"RUNFB.DAT", "/w", "/AFAREA.DAT"}, "", {}},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest,
                         ::testing::ValuesIn(RefusalCases()),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) {
                           return i.param.name;
                         });

TEST_F(Board, EmptyCommandIsRefusedSayingWhereTheRunLooked) {
  dir_.Write("korvane.ini", "MaxAreas=50\nCommand=\n");
  const std::map<std::string, std::string> before = Snapshot();
  const RunResult r = Screen(With({"RUNFB.DAT", "/wOUT.BAT"}, kTosser));
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_THAT(Report(r),
              ElementsAre("Error: no Command is set (" +
                          ProgramView(dir_.Path()) + kSep + "korvane.ini)"));
  EXPECT_EQ(Snapshot(), before);
}

// The values of /TL, /A and /W are host paths: kept as typed, and shown as
// typed. Switches are looked for only after the area list file.
TEST_F(Board, NamesAsTyped) {
  dir_.Write("Lower/seal.log", kTossLog);
  dir_.Write("Lower/farea.dat", Fixture("dos-style/FArea.Dat"));
  const RunResult r = Screen({"RUNFB.DAT", "/wLower/Do_Fb.sh", "/TNseal",
                              "/TLLower/seal.log", "/ALower/farea.dat"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.Path() / "Lower")) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("Do_Fb.sh", "seal.log",
                                                     "farea.dat"));
  EXPECT_EQ(dir_.Read("Lower/Do_Fb.sh"),
            "MAKEFB NEWS UTILS " + std::string(kEol));

  // A name that is not found is shown as typed.
  const RunResult missing =
      Screen({"RUNFB.DAT", "/w", "/TNSEAL", "/TLnope.log", "/AFAREA.DAT"});
  EXPECT_THAT(Lines(missing.out), Contains("Error: nope.log not found !"));

  // An area list file that looks like a switch is the area list file only.
  const std::map<std::string, std::string> before = Snapshot();
  const RunResult list = Screen({"/wbbs/AREAS.LST", "/Anowhere.dat"});
  EXPECT_EQ(list.exit_code, 2) << list.out;
  EXPECT_THAT(Lines(list.out), Contains("Error: /wbbs/AREAS.LST not found !"));
  EXPECT_EQ(Snapshot(), before);
}

// MArea.Dat beside FArea.Dat is an easy mistake: read as file areas, every
// folder would be "no file area" and the files lost to the entry. While the
// log is in use it is refused as an area file that cannot be used; with /A
// alone it is simply not checked against.
TEST_F(Board, MessageAreaFileIsRefusedAsTheAreaFile) {
  dir_.Write("RUNFB.DAT", "NODELIST\r\n");
  const RunResult r =
      Screen({"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AMArea.Dat"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(Lines(r.out),
              Contains("Error: MArea.Dat is a message-area file; /A names the "
                       "file-area file (FArea.Dat)"));
  EXPECT_THAT(Warnings(r), ::testing::IsEmpty()) << r.out;
  EXPECT_EQ(dir_.Read("SEAL.LOG"), kTossLog);

  const RunResult alone = Screen({"RUNFB.DAT", "/w", "/AMArea.Dat"});
  EXPECT_EQ(alone.exit_code, 0) << alone.out;
  EXPECT_THAT(Warnings(alone), ::testing::IsEmpty()) << alone.out;
  EXPECT_THAT(alone.out, Not(HasSubstr("Error:")));

  // The file-area file beside it: no refusal.
  const RunResult right = Screen(With({"RUNFB.DAT", "/w"}, kTosser));
  EXPECT_EQ(right.exit_code, 0) << right.out;
  EXPECT_TRUE(EntryAppended(kTossLog));
}

// A damaged area file says so once; its names are not all there, so the
// area list's names are not checked against it.
TEST_F(Board, DamagedAreaFileChecksNoNames) {
  dir_.Write("FAREA.DAT", Fixture("dos-style/FArea.Dat").substr(0, 500));
  dir_.Write("SEAL.LOG",
             kTossLog + Accepting("L.ZIP", "D:\\FILES\\HAMRADIO\\LOGGING"));
  dir_.Write("RUNFB.DAT", "NODELIST NEWS\r\n");
  const RunResult r = Screen(With({"RUNFB.DAT", "/w"}, kTosser));
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_THAT(Lines(r.out), Contains("Error: FAREA.DAT is damaged"));
  EXPECT_THAT(r.out, Not(HasSubstr("is not in")));
}

TEST_F(Board, WarningsStandWhereTheyBelong) {
  dir_.Write("SEAL.LOG", kTossLog + Accepting("A.ZIP", "D:\\FILES\\NOWHERE\\"));
  dir_.Write("RUNFB.DAT", "NODELIST\r\n");
  const RunResult r = Screen(With({"RUNFB.DAT", "/w"}, kTosser));
  EXPECT_THAT(Report(r),
              ElementsAre("Loading/Sorting....",
                          "Warning: no file area for D:\\FILES\\NOWHERE",
                          "Maximus Version 3 area file.",
                          "2 File Tosser entries.", "1 infile Entries.",
                          "Warning: area NODELIST is not in FAREA.DAT",
                          "Purged 0 duplicate entries.", "Re-building 3 areas.",
                          "MAKEFB NEWS NODELIST UTILS ", "Done."));
}

TEST_F(Board, MisspeltTosserWritesNoEntrySoTheRightNameStillFindsTheFiles) {
  const RunResult wrong =
      Screen({"RUNFB.DAT", "/w", "/TNSAEL", "/TLSEAL.LOG", "/AFAREA.DAT"});
  EXPECT_EQ(wrong.exit_code, 6);
  EXPECT_THAT(Lines(wrong.out), Contains("0 File Tosser entries."));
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

std::vector<ExitCase> ExitCases() {
  const std::vector<std::string> run = With({"RUNFB.DAT"}, kTosser);
  const auto script = [](const std::string& body, const std::string& steps) {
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
         d.Write("FAREA.DAT", Fixture("dos-style/FArea.Dat").substr(0, 500));
         d.Write("SEAL.LOG",
                 kTossLog + Accepting("L.ZIP", "D:\\FILES\\HAMRADIO\\LOGGING"));
       },
       run, 1, false},
      {"OutputFileUnwritable", Nothing, With(run, {"/wNODIR/OUT.BAT"}), 3,
       false},
      // The set-up looks wrong: 6.
      {"TosserWroteNoLine",
       Nothing,
       {"RUNFB.DAT", "/TNSAEL", "/TLSEAL.LOG", "/AFAREA.DAT"},
       6,
       false},
      {"TosserWroteNoAcceptedFileLine",
       [](const TempDir& d) {
         d.Write("SEAL.LOG", "+ 19 Dec 03:12:40 SEAL Begin\r\n");
       },
       run, 6, false},
      {"UnknownArgument", Nothing, With(run, {"/verbose"}), 6, false},
      {"TosserSwitchesIncomplete",
       Nothing,
       {"RUNFB.DAT", "/TNSEAL", "/TLSEAL.LOG"},
       6,
       false},
      {"NoCommand",
       [](const TempDir& d) { d.Write("korvane.ini", "MaxAreas=50\n"); }, run,
       6, false},
      // Work left undone comes first.
      {"TosserWroteNoLineAndTheRebuildFailed",
       script("exit 9", "exit 9\n"),
       {"RUNFB.DAT", "/TNSAEL", "/TLSEAL.LOG", "/AFAREA.DAT"},
       1,
       false},
      {"MessageAreaFile",
       [](const TempDir& d) {
         d.Write("FAREA.DAT", Fixture("linux/MArea.Dat"));
       },
       run, 1, false},
      {"DryRun", Nothing, With(run, {"--dry-run"}), 0, false},
      {"DryRunWithAreaFileMissing",
       [](const TempDir& d) { fs::remove(d.Path() / "FAREA.DAT"); },
       With(run, {"--dry-run"}), 1, false},
      {"RebuildFails", script("exit 9", "exit 9\n"), run, 1, false},
      {"RebuildCannotStart",
       [](const TempDir& d) { fs::remove(d.Path() / kMakefbFile); }, run, 1,
       false},
      {"WarningsOnly",
       [](const TempDir& d) { d.Write("RUNFB.DAT", "NOSUCHAREA\r\n"); }, run, 0,
       true},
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
