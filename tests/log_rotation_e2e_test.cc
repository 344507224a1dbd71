// The tosser log's life, tried with the built program on real files: logs
// rotated during a run (a new log made, copied and cut, cut and grown past
// what was scanned) and between two runs (copies named .1, -20270101, .OLD,
// several, compressed, without an entry), last lines the tosser is still
// writing, logs large enough for the parallel pass, and a real Linux
// board's area file with download paths stored without a root. The rebuild
// program is the child stand-in, told by rebuild.do what the tosser and
// logrotate do to the log while it "rebuilds". In every case no accepted
// file is left unrebuilt after the next run, and no run that left one ends
// with 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "completion_fixture.h"
#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

const std::string kFido = Accepting("NODELIST.Z01", "D:\\FILES\\NODELIST\\");
const std::string kOther = "  19 Dec 03:13:00 BINK Outbound call done\r\n";
constexpr char kRotated[] =
    "Warning: SEAL.LOG was rotated or cut during the run; no completion "
    "entry written";
constexpr char kGrew[] =
    "Warning: SEAL.LOG grew during the run; no completion entry written";

// A completion entry of an earlier run.
const std::string kOldEntry =
    ": 18 Dec 23:00:00 KVR  Korvane : 1 areas processed\r\n";

class LogLifeTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("FAREA.DAT", Fixture("dos-style/FArea.Dat"));
    dir_.Write("RUNFB.DAT", "");
    dir_.Write("SEAL.LOG", kNews);
    const fs::path rebuild =
        dir_.Path() / (kWindows ? "rebuild.exe" : "rebuild");
    fs::copy_file(CHILD_STAND_IN, rebuild);
    // The program with short waits finds its settings by its own name.
    const std::string ini = std::string("Command=") +
                            (kWindows ? ".\\rebuild" : "./rebuild") +
                            "\nMaxAreas=10\n";
    dir_.Write("korvane.ini", ini);
    dir_.Write("korvane_short_lock.ini", ini);
    Steps("");
  }

  // What the rebuild program does to the files while it runs.
  void Steps(const std::string& steps) const {
    dir_.Write("rebuild.do", steps);
  }

  // A run of the program (with short waits), run mode.
  RunResult Korvane(std::vector<std::string> more = {}) const {
    std::vector<std::string> args = kRunArgs;
    args.insert(args.end(), more.begin(), more.end());
    RunOptions options;
    options.program = SHORT_LOCK_KORVANE;
    options.timeout = kTimeout;
    RunResult r = RunProgram(dir_.Path(), args, options);
    EXPECT_EQ(r.signal, 0) << r.err;
    return r;
  }

  // The argument lists the rebuilds were given, one line per rebuild, and
  // forgets them.
  std::vector<std::string> TakeCalls() const {
    std::vector<std::string> calls = FileLines(dir_.Read("calls.txt"));
    fs::remove(dir_.Path() / "calls.txt");
    return calls;
  }

  [[nodiscard]] std::string Log() const { return dir_.Read("SEAL.LOG"); }

  // Makes relative the newest of files (relative paths), each a minute
  // older than the one before it.
  void Ages(const std::vector<std::string>& newest_first) const {
    const auto now = fs::file_time_type::clock::now();
    for (std::size_t i = 0; i < newest_first.size(); ++i) {
      fs::last_write_time(dir_.Path() / newest_first[i],
                          now - std::chrono::minutes(i + 1));
    }
  }

  static bool EntryAfter(const std::string& log, const std::string& before) {
    static const std::regex kEntry(kEntryPattern);
    return log.compare(0, before.size(), before) == 0 &&
           std::regex_match(log.substr(before.size()), kEntry);
  }

  TempDir dir_;
};

// --- Rotated during the run ------------------------------------------------

struct DuringCase {
  const char* name;
  const char* steps;  // after the tosser accepted UTILS
};

void PrintTo(const DuringCase& c, std::ostream* os) { *os << c.name; }

class RotatedDuringTheRunTest : public LogLifeTest,
                                public testing::WithParamInterface<DuringCase> {
};

// While NEWS is rebuilt, the tosser accepts a file for UTILS and the log is
// rotated. The entry would go into the wrong file, or after lines the run
// never saw: none is written, and the next run finds UTILS in the copy.
TEST_P(RotatedDuringTheRunTest, NoFileIsLeftUnrebuilt) {
  dir_.Write("added.txt", kUtils);
  dir_.Write("grown.txt", kOther + kFido + std::string(200, '#') + "\r\n");
  Steps(std::string("append-once added.txt SEAL.LOG\n") + GetParam().steps);
  const RunResult first = Korvane();
  EXPECT_EQ(first.exit_code, 1) << first.out;
  EXPECT_THAT(Lines(first.out), Contains(kRotated));
  EXPECT_THAT(Lines(first.out), Not(Contains(kGrew)));
  EXPECT_THAT(TakeCalls(), ElementsAre("NEWS"));
  EXPECT_EQ(dir_.Read("SEAL.LOG.1"), kNews + kUtils) << "the copy changed";
  const std::string log_after_first = Log();

  Steps("");
  const RunResult second = Korvane();
  EXPECT_EQ(second.exit_code, 0) << second.out;
  const std::vector<std::string> calls = TakeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_THAT(calls[0], HasSubstr("UTILS"));
  EXPECT_TRUE(EntryAfter(Log(), log_after_first)) << Log();
  EXPECT_EQ(dir_.Read("SEAL.LOG.1"), kNews + kUtils);

  const RunResult third = Korvane();
  EXPECT_EQ(third.exit_code, 0) << third.out;
  EXPECT_THAT(Lines(third.out), Contains("Re-building 0 areas."));
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, RotatedDuringTheRunTest,
    testing::Values(
        // logrotate's create: renamed, a new empty log made.
        DuringCase{"Create", "rename SEAL.LOG SEAL.LOG.1\ntouch SEAL.LOG\n"},
        // copytruncate: copied, then cut to nothing.
        DuringCase{"CopyTruncate",
                   "copy SEAL.LOG SEAL.LOG.1\ntruncate SEAL.LOG 0\n"},
        // Cut, and the tosser wrote more than the scan read before the
        // entry is due: the log is longer than at the scan, but not the same.
        DuringCase{"CutAndGrownPastTheScan",
                   "copy SEAL.LOG SEAL.LOG.1\ntruncate SEAL.LOG 0\n"
                   "append grown.txt SEAL.LOG\n"}),
    [](const testing::TestParamInfo<DuringCase>& c) {
      return std::string(c.param.name);
    });

// --- Rotated between two runs ----------------------------------------------

TEST_F(LogLifeTest, NewestRotatedCopyIsReadFromItsLastEntry) {
  for (const std::string suffix : {".1", "-20270101", ".OLD", ".1.old"}) {
    SCOPED_TRACE(suffix);
    // The last run's entry, then a file no run has seen; rotated; the
    // tosser went on in the new log.
    dir_.Write("SEAL.LOG" + suffix, kNews + kOldEntry + kUtils);
    dir_.Write("SEAL.LOG", kFido);
    const RunResult r = Korvane();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_THAT(TakeCalls(), ElementsAre("fido.NODELIST UTILS"));
    EXPECT_TRUE(EntryAfter(Log(), kFido)) << Log();
    EXPECT_EQ(dir_.Read("SEAL.LOG" + suffix), kNews + kOldEntry + kUtils);
    fs::remove(dir_.Path() / ("SEAL.LOG" + suffix));
  }
}

// A new log that grew large before a run got through (the rebuilds failed
// for days, say) holds no entry at its end nor anywhere: its copy is read
// first all the same.
TEST_F(LogLifeTest, LargeNewLogWithoutAnEntryIsReadAfterItsCopy) {
  std::string big;
  while (big.size() < std::size_t{3} * 1024 * 1024) {
    big += kOther;
  }
  dir_.Write("SEAL.LOG.1", kNews + kOldEntry + kUtils);
  dir_.Write("SEAL.LOG", kFido + big);
  const RunResult r = Korvane({"/DEBUG"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(Lines(r.out), Contains("Reading rotated copy SEAL.LOG.1"));
  EXPECT_THAT(TakeCalls(), ElementsAre("fido.NODELIST UTILS"));
  EXPECT_TRUE(EntryAfter(Log(), kFido + big));
  // With an entry far from its end, the copy is not read.
  dir_.Write("SEAL.LOG", kOldEntry + kFido + big);
  const RunResult again = Korvane();
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_THAT(TakeCalls(), ElementsAre("fido.NODELIST"));
}

TEST_F(LogLifeTest, OnlyTheNewestOfSeveralCopiesIsRead) {
  dir_.Write("SEAL.LOG.1", kOldEntry + kUtils);
  dir_.Write("SEAL.LOG.2", kOldEntry + kNews);
  dir_.Write("SEAL.LOG.3.gz", "\x1f\x8b not read");
  dir_.Write("SEAL.LOG", "");
  Ages({"SEAL.LOG.1", "SEAL.LOG.2", "SEAL.LOG.3.gz"});
  const RunResult r = Korvane({"/DEBUG"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(Lines(r.out), Contains("Reading rotated copy SEAL.LOG.1"));
  EXPECT_THAT(TakeCalls(), ElementsAre("UTILS"));
  EXPECT_TRUE(EntryAfter(Log(), "")) << Log();
}

TEST_F(LogLifeTest, CopyWithoutAnEntryIsReadWhole) {
  // A rotation before the board's first run: at worst some areas are
  // rebuilt once more.
  dir_.Write("SEAL.LOG.1", kNews + kUtils + "\x1a");
  dir_.Write("SEAL.LOG", kFido);
  const RunResult r = Korvane();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(TakeCalls(), ElementsAre("fido.NODELIST NEWS UTILS"));
  EXPECT_TRUE(EntryAfter(Log(), kFido)) << Log();
}

TEST_F(LogLifeTest, CopyIsNotReadWhileTheLogHoldsAnEntry) {
  dir_.Write("SEAL.LOG.1", kNews + kUtils);
  dir_.Write("SEAL.LOG", kOldEntry + kFido);
  const RunResult r = Korvane();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(TakeCalls(), ElementsAre("fido.NODELIST"));
}

// A dry run shows the road of each file it would hand on, the copy's too,
// in the order they were accepted.
TEST_F(LogLifeTest, DryRunShowsTheFilesOfTheCopyFirst) {
  dir_.Write("SEAL.LOG.1", kNews + kOldEntry + kUtils);
  dir_.Write("SEAL.LOG", kFido);
  const RunResult r = Korvane({"--dry-run"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> lines = Lines(r.out);
  std::vector<std::string> routes;
  for (const std::string& line : lines) {
    if (line.find(" -> ") != std::string::npos) {
      routes.push_back(line);
    }
  }
  EXPECT_THAT(routes,
              ElementsAre(HasSubstr("UTILS"), HasSubstr("fido.NODELIST")));
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(Log(), kFido);
}

// After a rotation the new log holds no line of the tosser until it next
// writes: that is no mistake in the set-up, as the copy shows. A tag that
// the copy does not hold either still is.
TEST_F(LogLifeTest, QuietLogAfterARotationIsNoMistake) {
  dir_.Write("SEAL.LOG.1", kNews + kOldEntry + kUtils + kOldEntry);
  for (const std::string& log : {std::string(kOldEntry), kOldEntry + kOther}) {
    SCOPED_TRACE(log);
    dir_.Write("SEAL.LOG", log);
    const RunResult r = Korvane();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_THAT(r.out, Not(HasSubstr("Warning: tosser")));
    EXPECT_TRUE(EntryAfter(Log(), log)) << Log();
  }
  dir_.Write("SEAL.LOG", kOldEntry);
  std::vector<std::string> args = {"RUNFB.DAT", "/TNSEEL", "/TLSEAL.LOG",
                                   "/AFAREA.DAT"};
  RunOptions options;
  options.program = SHORT_LOCK_KORVANE;
  options.timeout = kTimeout;
  const RunResult misspelt = RunProgram(dir_.Path(), args, options);
  EXPECT_EQ(misspelt.exit_code, 6) << misspelt.out;
  EXPECT_THAT(Lines(misspelt.out),
              Contains("Warning: tosser SEEL wrote no line in SEAL.LOG"));
  EXPECT_EQ(Log(), kOldEntry);
}

TEST_F(LogLifeTest, CompressedNewestCopyIsWarnedOfAndWithholdsTheEntry) {
  dir_.Write("SEAL.LOG.1.gz", "\x1f\x8b compressed");
  dir_.Write("SEAL.LOG.2", kNews);
  dir_.Write("SEAL.LOG", kFido);
  Ages({"SEAL.LOG.1.gz", "SEAL.LOG.2"});
  const RunResult r = Korvane();
  EXPECT_EQ(r.exit_code, 6) << r.out;
  EXPECT_THAT(Lines(r.out),
              Contains("Warning: SEAL.LOG holds no completion entry and its "
                       "rotated copy SEAL.LOG.1.gz is compressed; files "
                       "accepted before the rotation are not looked at"));
  EXPECT_EQ(Log(), kFido);

  // logrotate's delaycompress: the newest copy stays plain for one turn.
  dir_.Write("SEAL.LOG.1", kUtils);
  Ages({"SEAL.LOG.1", "SEAL.LOG.1.gz", "SEAL.LOG.2"});
  TakeCalls();
  const RunResult again = Korvane();
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_THAT(TakeCalls(), ElementsAre("fido.NODELIST UTILS"));
  EXPECT_TRUE(EntryAfter(Log(), kFido)) << Log();
}

// --- A last line the tosser is still writing -------------------------------

TEST_F(LogLifeTest, UnfinishedLastLineGetsNoEntryUntilItIsFinished) {
  const std::string half = kUtils.substr(0, kUtils.find("UTILS") + 2);
  for (const std::string ending : {"", "\x1a"}) {
    SCOPED_TRACE(testing::PrintToString(ending));
    dir_.Write("SEAL.LOG", kNews + half + ending);
    const RunResult first = Korvane();
    EXPECT_EQ(first.exit_code, 1) << first.out;
    const std::vector<std::string> lines = Lines(first.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "Warning: SEAL.LOG ends in an unfinished line; no completion "
              "entry written");
    EXPECT_EQ(Log(), kNews + half + ending);
    EXPECT_THAT(TakeCalls(), ElementsAre("NEWS"));
  }
  // The tosser finishes its line: the next run takes its file.
  dir_.Write("SEAL.LOG", kNews + kUtils);
  const RunResult second = Korvane();
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_THAT(TakeCalls(), ElementsAre("NEWS UTILS"));
  EXPECT_TRUE(EntryAfter(Log(), kNews + kUtils)) << Log();
}

// --- Logs for the parallel pass --------------------------------------------

// A log of 9 MB: read on several threads. The checks at the entry hold the
// same.
std::string BigLog() {
  std::string log;
  while (log.size() < std::size_t{9} * 1024 * 1024) {
    log += kOther;
    log += kNews;
  }
  return log;
}

TEST_F(LogLifeTest, BigLogGetsItsEntryRightAtItsEnd) {
  const std::string big = BigLog();
  dir_.Write("SEAL.LOG", big + "\x1a");
  const RunResult r = Korvane();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(TakeCalls(), ElementsAre("NEWS"));
  EXPECT_TRUE(EntryAfter(Log(), big + "\n"));
}

TEST_F(LogLifeTest, BigLogThatGrowsOrIsRotatedDuringTheRunGetsNoEntry) {
  const std::string big = BigLog();
  struct Case {
    const char* steps;
    const char* warning;
  };
  for (const Case& c : {
           Case{"append-once added.txt SEAL.LOG\n", kGrew},
           Case{"append-once added.txt SEAL.LOG\nrename SEAL.LOG SEAL.LOG.1\n"
                "touch SEAL.LOG\n",
                kRotated},
           Case{"append-once added.txt SEAL.LOG\ncopy SEAL.LOG SEAL.LOG.1\n"
                "truncate SEAL.LOG 0\nappend big.txt SEAL.LOG\n",
                kRotated},
       }) {
    SCOPED_TRACE(c.steps);
    fs::remove(dir_.Path() / "SEAL.LOG.1");
    dir_.Write("SEAL.LOG", big);
    // Written again after the cut: longer than what was scanned, but other
    // bytes where the scan ended.
    dir_.Write("big.txt", kFido + big);
    dir_.Write("added.txt", kUtils);
    Steps(c.steps);
    const RunResult first = Korvane();
    EXPECT_EQ(first.exit_code, 1) << first.out;
    EXPECT_THAT(Lines(first.out), Contains(c.warning));
    EXPECT_THAT(TakeCalls(), ElementsAre("NEWS"));

    Steps("");
    const RunResult second = Korvane();
    EXPECT_EQ(second.exit_code, 0) << second.out;
    const std::vector<std::string> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0], HasSubstr("UTILS"));
  }
}

// --- A real Linux board ----------------------------------------------------

// The area file as the Linux area compiler wrote it, in the board's system
// path (the folder of /A), with two download paths typed without a root:
// every folder its rebuild program rebuilds gives its area.
TEST_F(LogLifeTest, EveryFolderOfTheLinuxBoardGivesItsArea) {
  if (kWindows) {
    GTEST_SKIP() << "a Linux board's paths";
  }
  fs::remove(dir_.Path() / "FAREA.DAT");  // the other board's
  dir_.Write("farea.dat", Fixture("linux-board/farea.dat"));
  const std::string here = ProgramView(dir_.Path());
  struct Area {
    std::string name;
    std::string folder;
  };
  std::vector<Area> areas;
  std::string log;
  for (const std::string& line : FileLines(Fixture("linux-board/areas.tsv"))) {
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    const std::string typed = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string folder = line.substr(tab2 + 1);
    // The board's system path is this folder: a path typed without a root
    // names a folder below it.
    if (typed[0] != '/') {
      folder = here + folder.substr(std::string("/var/max/bbs").size());
    }
    areas.push_back({line.substr(0, tab1), folder});
    log += Accepting("NEW.ZIP", folder + "/");
  }
  ASSERT_EQ(areas.size(), 30u);
  dir_.Write("SEAL.LOG", log);
  const RunResult r = RunProgram(
      dir_.Path(),
      {"RUNFB.DAT", "--dry-run", "/TNSEAL", "/TLSEAL.LOG", "/Afarea.dat"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("no file area")));
  const std::vector<std::string> lines = Lines(r.out);
  for (const Area& area : areas) {
    // Two areas on one folder: the first one is the answer.
    std::string expected = area.name;
    for (const Area& other : areas) {
      if (other.folder == area.folder) {
        expected = other.name;
        break;
      }
    }
    // (A TICK-style line's folder and file name are joined by a '\'.)
    EXPECT_THAT(lines,
                Contains("  " + area.folder + "\\NEW.ZIP -> " + expected));
  }
}

}  // namespace
}  // namespace korvane::e2e
