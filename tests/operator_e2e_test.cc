// What an operator sees when something is wrong: the warnings, the exit
// codes, standard output that carries nothing but the command lines with
// "/w", the dry run, and area names kept whole. Each run is made as a user
// would make it, on a board in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "tosser/area_file_writer_test_util.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// An earlier run's completion entry.
const std::string kEntry = ": 18 Dec 22:45:30 KVR  Korvane : 1 areas processed\r\n";

const std::string kTossLog = "+ 19 Dec 03:12:40 SEAL Begin\r\n" +
                             Accepting("FNEWS351.ZIP", "D:\\FILES\\NEWS\\") +
                             Accepting("PKZ204G.EXE", "D:\\FILES\\UTILS");

const std::vector<std::string> kTosser = {"/TNSEAL", "/TLSEAL.LOG",
                                          "/AFAREA.DAT"};

// A board: the real dos-style area files, a tosser log, an area list file,
// and a configuration that writes every area on one line.
// The rebuild program makefb as Command names it: a shell script on POSIX;
// on Windows, where no script runs, the stand-in that rebuild.do tells what
// to do.
#if defined(_WIN32)
const std::string kMakefb = ".\\makefb";
const char* const kMakefbFile = "makefb.exe";
#else
const std::string kMakefb = "./makefb.sh";
const char* const kMakefbFile = "makefb.sh";
#endif

// Puts makefb into d: running the shell text body (POSIX) or the
// stand-in's steps (Windows).
void InstallMakefb(const TempDir& d, const std::string& body,
                   const std::string& steps) {
#if defined(_WIN32)
  (void)body;
  fs::copy_file(CHILD_STAND_IN, d.path() / kMakefbFile,
                fs::copy_options::overwrite_existing);
  d.Write("rebuild.do", steps);
#else
  (void)steps;
  d.Write(kMakefbFile, "#!/bin/sh\n" + body + "\n");
  fs::permissions(d.path() / kMakefbFile, fs::perms::owner_all);
#endif
}

class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("korvane.ini",
               "Command=MAKEFB\nMaxAreas=50\nMaxLength=255\n");
    dir_.Write("FAREA.DAT", Fixture("dos-style/FArea.Dat"));
    dir_.Write("AREA.DAT", Fixture("dos-style/Area.Dat"));
    dir_.Write("SEAL.LOG", kTossLog);
    dir_.Write("RUNFB.DAT", "");
  }

  // A run as a screen shows it: both streams together, in order.
  RunResult Screen(std::vector<std::string> args) const {
    RunOptions screen;
    screen.screen = true;
    return RunProgram(dir_.path(), args, screen);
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
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      const std::string rel = fs::relative(e.path(), dir_.path()).string();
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

std::vector<std::string> With(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// ---------------------------------------------------------------------------
// Each warning, with an input that causes it and one that must not.

struct WarningCase {
  std::string name;
  std::string log;             // SEAL.LOG
  std::string area_list;       // RUNFB.DAT
  std::vector<std::string> args;
  std::vector<std::string> warnings;  // exactly these, in this order
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class WarningTest : public Board,
                    public ::testing::WithParamInterface<WarningCase> {};

TEST_P(WarningTest, PointsAtTheMistake) {
  const WarningCase& c = GetParam();
  dir_.Write("SEAL.LOG", c.log);
  dir_.Write("RUNFB.DAT", c.area_list);
  const RunResult r = Screen(c.args);
  EXPECT_THAT(Warnings(r), ::testing::ElementsAreArray(c.warnings)) << r.out;
  // A warning changes neither the run nor its exit code.
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Lines(r.out).back(), "Done.");
}

const std::string kTogether =
    "Warning: /TN, /TL and /A go together; the tosser log is not read";

std::vector<WarningCase> WarningCases() {
  const std::vector<std::string> w = {"RUNFB.DAT", "/w"};
  const std::vector<std::string> all = With(w, kTosser);
  return {
      // Arguments.
      {"UnknownSwitch", kTossLog, "", With(all, {"/verbose", "/q"}),
       {"Warning: unknown argument /verbose", "Warning: unknown argument /q"}},
      {"BlankAfterW", kTossLog, "", {"RUNFB.DAT", "/W", "out.bat"},
       {"Warning: unknown argument out.bat"}},
      {"EverySwitchKnown", kTossLog, "",
       With(all, {"/DEBUG", "--dry-run", "/wOTHER.BAT", "/TNIGNORED"}),
       {}},
      {"OneTosserSwitch", kTossLog, "", {"RUNFB.DAT", "/w", "/TNSAEL"},
       {kTogether}},
      {"TwoTosserSwitches", kTossLog, "",
       {"RUNFB.DAT", "/TLSEAL.LOG", "/w", "/TNSEAL"},
       {kTogether}},
      {"BareTosserNameLeavesTwo", kTossLog, "",
       {"RUNFB.DAT", "/w", "/TN", "/TLSEAL.LOG", "/AFAREA.DAT"},
       {kTogether}},
      // In argument order, the tosser warning where the first of its
      // switches stands.
      {"ArgumentOrder", kTossLog, "",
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
       "", all,
       {"Warning: no file area for D:\\FILES\\NOWHERE",
        "Warning: no file area for D:\\FILES\\UPLOAD"}},
      {"UnclaimedDirectoryBeforeTheLastEntry",
       Accepting("A.ZIP", "D:\\FILES\\NOWHERE\\") + kEntry + kTossLog, "", all,
       {}},
      {"EveryDirectoryClaimed", kTossLog, "", all, {}},

      // A tosser that wrote no line.
      {"MisspeltTosser", kTossLog, "",
       With(w, {"/TNSAEL", "/TLSEAL.LOG", "/AFAREA.DAT"}),
       {"Warning: tosser SAEL wrote no line in SEAL.LOG"}},
      {"TosserWithoutAcceptedFiles", "+ 19 Dec 03:12:40 SEAL Begin\r\n", "",
       all, {}},

      // Names the area file does not know.
      {"NamesTheAreaFileDoesNotKnow", kTossLog,
       "fido.NODELIST FIDO.nodediff NODELIST nodelist\r\n"
       "AMATEUR_RADIO_LOGGING NEWS NODELIST\r\n",
       all,
       {"Warning: area NODELIST is not in FAREA.DAT",
        "Warning: area AMATEUR_RADIO_LOGGING is not in FAREA.DAT"}},
      {"NamesCheckedWithTheAreaFileAlone", kTossLog, "NODELIST NEWS\r\n",
       {"RUNFB.DAT", "/w", "/AAREA.DAT"},
       {kTogether, "Warning: area NODELIST is not in AREA.DAT"}},
      {"NamesNotCheckedWithoutTheAreaFile", kTossLog, "NODELIST\r\n", w, {}},
      {"NamesNotCheckedWithAnUnreadableAreaFile", kTossLog, "NODELIST\r\n",
       {"RUNFB.DAT", "/w", "/ANONE.DAT"},
       {kTogether}},
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WarningTest, ::testing::ValuesIn(WarningCases()),
    [](const ::testing::TestParamInfo<WarningCase>& i) {
      return i.param.name;
    });

TEST_F(Board, WarningsStandWhereTheyBelong) {
  dir_.Write("SEAL.LOG",
             kTossLog + Accepting("A.ZIP", "D:\\FILES\\NOWHERE\\"));
  dir_.Write("RUNFB.DAT", "NODELIST\r\n");
  const RunResult r = Screen(With({"RUNFB.DAT", "/w", "/x"}, kTosser));
  EXPECT_THAT(Report(r),
              ElementsAre("Warning: unknown argument /x", "Loading/Sorting....",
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
  EXPECT_EQ(wrong.exit_code, 0);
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
  std::function<void(const TempDir&)> prepare;
  std::vector<std::string> args;
  int exit_code;
  bool entry;  // a completion entry is appended
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitCodeTest : public Board,
                     public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodeTest, TellsWhatHappened) {
  const ExitCase& c = GetParam();
  dir_.Write("RUNFB.DAT", "NEWS\r\n");
  InstallMakefb(dir_, "exit 0", "exit 0\n");
  dir_.Write("korvane.ini", "Command=" + kMakefb + "\nMaxAreas=50\n");
  c.prepare(dir_);
  const std::string log_before = dir_.Read("SEAL.LOG");
  const RunResult r = Screen(c.args);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
  EXPECT_EQ(EntryAppended(log_before), c.entry) << dir_.Read("SEAL.LOG");
  // A run that printed an error line never ends with 0.
  if (r.out.find("Error: ") != std::string::npos) {
    EXPECT_NE(r.exit_code, 0);
  }
}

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
       [](const TempDir& d) { fs::remove(d.path() / "RUNFB.DAT"); }, run, 2,
       false},
      {"LogMissing",
       [](const TempDir& d) { fs::remove(d.path() / "SEAL.LOG"); }, run, 1,
       false},
      {"AreaFileMissing",
       [](const TempDir& d) { fs::remove(d.path() / "FAREA.DAT"); }, run, 1,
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
      {"TosserWroteNoLine", Nothing,
       {"RUNFB.DAT", "/TNSAEL", "/TLSEAL.LOG", "/AFAREA.DAT"}, 0, false},
      {"DryRun", Nothing, With(run, {"--dry-run"}), 0, false},
      {"DryRunWithAreaFileMissing",
       [](const TempDir& d) { fs::remove(d.path() / "FAREA.DAT"); },
       With(run, {"--dry-run"}), 1, false},
      {"RebuildFails", script("exit 9", "exit 9\n"), run, 1, false},
      {"RebuildCannotStart",
       [](const TempDir& d) { fs::remove(d.path() / kMakefbFile); }, run, 1,
       false},
      {"WarningsOnly", Nothing, With(run, {"/verbose"}), 0, true},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitCodeTest, ::testing::ValuesIn(ExitCases()),
                         [](const ::testing::TestParamInfo<ExitCase>& i) {
                           return i.param.name;
                         });

// ---------------------------------------------------------------------------
// "/w" without a file name: standard output carries the command lines alone.

TEST_F(Board, WriteModeToStandardOutputCarriesOnlyTheCommandLines) {
  dir_.Write("SEAL.LOG", kTossLog + Accepting("A.ZIP", "D:\\FILES\\NOWHERE"));
  dir_.Write("RUNFB.DAT", "NODELIST\r\n" + std::string(300, 'L') + "\r\n");
  const std::vector<std::string> args =
      With({"RUNFB.DAT", "/w", "/odd"}, kTosser);
  const RunResult r = RunProgram(dir_.path(), args);
  EXPECT_EQ(r.exit_code, 0);
  // Byte for byte: "korvane RUNFB.DAT /w > fb.sh" gives a script.
  const std::string eol(kEol);
  EXPECT_EQ(r.out, "MAKEFB " + std::string(255, 'L') + " " + eol +
                       "MAKEFB NEWS NODELIST UTILS " + eol);
  const std::vector<std::string> err = Lines(r.err);
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err[0], "Korvane V1.2");
  EXPECT_THAT(err[1], ::testing::StartsWith("INI File:"));
  EXPECT_THAT(std::vector<std::string>(err.begin() + 2, err.end()),
              ElementsAre("Warning: unknown argument /odd",
                          "Loading/Sorting....",
                          "Warning: no file area for D:\\FILES\\NOWHERE",
                          "Maximus Version 3 area file.",
                          "2 File Tosser entries.", "2 infile Entries.",
                          "Warning: area NODELIST is not in FAREA.DAT",
                          "Warning: area " + std::string(255, 'L') +
                              " is not in FAREA.DAT",
                          "Purged 0 duplicate entries.", "Re-building 4 areas.",
                          "Warning: area " + std::string(255, 'L') +
                              " exceeds MaxLength",
                          "Done."));
}

TEST_F(Board, WriteModeToStandardOutputSendsErrorsToStandardError) {
  const RunResult missing = RunProgram(dir_.path(), {"NOPE.DAT", "/w"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_THAT(Lines(missing.err), Contains("Error: NOPE.DAT not found !"));

  // Every other mode keeps every line on standard output.
  const RunResult to_file =
      RunProgram(dir_.path(), With({"RUNFB.DAT", "/wOUT.BAT"}, kTosser));
  EXPECT_EQ(to_file.err, "");
  EXPECT_THAT(Lines(to_file.out), Contains("Done."));
  EXPECT_EQ(dir_.Read("OUT.BAT"), "MAKEFB NEWS UTILS " + std::string(kEol));
}

// ---------------------------------------------------------------------------
// The dry run.

TEST_F(Board, DryRunShowsTheRoadOfEachFileAndChangesNothing) {
  dir_.Write("SEAL.LOG",
             Accepting("OLD.ZIP", "D:\\FILES\\UTILS\\") + kEntry + kTossLog +
                 Accepting("NODELIST.Z51", "D:\\FILES\\NODELIST\\") +
                 Accepting("X.ZIP", "D:\\FILES\\UPLOAD\\"));
  dir_.Write("RUNFB.DAT", "CDGAMES\r\n");
  dir_.Write("OUT.BAT", "old batch\r\n");
  dir_.Write("korvane.ini",
             "Command=" + kMakefb + "\nMaxAreas=2\nPreOptions=-p\n");
  InstallMakefb(dir_, "touch RAN", "touch RAN\n");
  const std::map<std::string, std::string> before = Snapshot();

  for (const std::vector<std::string>& args :
       {With({"--dry-run", "RUNFB.DAT"}, kTosser),
        With({"RUNFB.DAT", "/wOUT.BAT"}, With(kTosser, {"--dry-run"}))}) {
    const RunResult r = Screen(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_THAT(
        Report(r),
        ElementsAre("Loading/Sorting....", "Encountered Korvane Scan at 18 Dec 22:45:30",
                    "Warning: no file area for D:\\FILES\\UPLOAD",
                    "Maximus Version 3 area file.", "3 File Tosser entries.",
                    "1 infile Entries.", "Purged 0 duplicate entries.",
                    "Re-building 4 areas.",
                    "  D:\\FILES\\NEWS\\FNEWS351.ZIP -> NEWS",
                    "  D:\\FILES\\UTILS\\PKZ204G.EXE -> UTILS",
                    "  D:\\FILES\\NODELIST\\NODELIST.Z51 -> fido.NODELIST",
                    "  D:\\FILES\\UPLOAD\\X.ZIP -> no area",
                    kMakefb + " -p CDGAMES fido.NODELIST ",
                    kMakefb + " -p NEWS UTILS ", "Done."));
    // No command started, no file written or created, no entry appended.
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(Board, DryRunWithWriteModeToStandardOutputKeepsItsCommandsAlone) {
  const RunResult r =
      RunProgram(dir_.path(), With({"RUNFB.DAT", "/w", "--dry-run"}, kTosser));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "MAKEFB NEWS UTILS " + std::string(kEol));
  EXPECT_THAT(Lines(r.err),
              Contains("  D:\\FILES\\NEWS\\FNEWS351.ZIP -> NEWS"));
  EXPECT_EQ(dir_.Read("SEAL.LOG"), kTossLog);
}

TEST_F(Board, DryRunAloneIsAnEmptyCommandLine) {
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
  ASSERT_EQ(name60.size(), 60u);
  ASSERT_EQ(name40.size(), 40u);
  dir_.Write("FAREA.DAT", test::FAreaDatFile({{name30, "D:\\FILES\\HAM\\"},
                                              {name60, "D:\\FILES\\CONTEST"}}));
  dir_.Write("AREA.DAT",
             test::AreaDatFile({{name40, "D:\\FILES\\HAM\\", ""}}));
  dir_.Write("SEAL.LOG", Accepting("LOG.ZIP", "D:\\FILES\\HAM\\") +
                             Accepting("CW.ZIP", "D:\\FILES\\CONTEST\\"));
  const std::string log = dir_.Read("SEAL.LOG");
  const RunResult three =
      RunProgram(dir_.path(), With({"RUNFB.DAT", "/w"}, kTosser));
  EXPECT_EQ(three.out,
            "MAKEFB " + name30 + " " + name60 + " " + std::string(kEol));
  dir_.Write("SEAL.LOG", log);
  const RunResult two = RunProgram(
      dir_.path(), {"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AAREA.DAT"});
  EXPECT_EQ(two.out, "MAKEFB " + name40 + " " + std::string(kEol));
}

}  // namespace
}  // namespace korvane::e2e
