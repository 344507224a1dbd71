#include "driver/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "os/fake_host.h"
#include "testing/fixture.h"
#include "testing/output_lines.h"

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// A tosser log with no accepted file, and a 2.x area file that is never
// searched because of that.
constexpr char kEmptyTickLog[] = "  19 Dec 04:10:00 SEAL Scanning inbound\r\n";
const std::string kAreaDat = "ADAT" + std::string(1116, '\0');

class RunTest : public testing::Test {
 protected:
  int RunWith(const std::vector<std::string>& args) {
    host_.args_ = {"/usr/local/bin/korvane"};
    host_.args_.insert(host_.args_.end(), args.begin(), args.end());
    return KorvaneMain(host_);
  }

  void AddTosserFiles() {
    host_.AddFile("/work/TICK.LOG", kEmptyTickLog);
    host_.AddFile("/work/AREA.DAT", kAreaDat);
  }

  [[nodiscard]] std::string TickLog() const {
    const std::string* bytes = host_.FileBytes("/work/TICK.LOG");
    return bytes == nullptr ? "(missing)" : *bytes;
  }

  FakeHost host_;
};

TEST_F(RunTest, NoArgumentsPrintsBannerAndUsage) {
  host_.AddFile("/work/korvane.ini", "Command=MAKEFB\n");
  EXPECT_EQ(RunWith({}), 0);
  EXPECT_EQ(host_.out_, "Korvane V1.2\n" + test::UsageText());
}

// The usage text stays as it is; --help adds the dry run after it.
constexpr char kHelpAfterUsage[] =
    "  --dry-run      shows what a run would do: each accepted file's area\n"
    "                 and the commands. Nothing is run or written.\n";

TEST_F(RunTest, HelpAndVersionAsTheOnlyArgument) {
  EXPECT_EQ(RunWith({"--help"}), 0);
  EXPECT_EQ(host_.out_,
            "Korvane V1.2\n" + test::UsageText() + kHelpAfterUsage);

  host_.out_.clear();
  EXPECT_EQ(RunWith({"-h"}), 0);
  EXPECT_EQ(host_.out_,
            "Korvane V1.2\n" + test::UsageText() + kHelpAfterUsage);

  host_.out_.clear();
  EXPECT_EQ(RunWith({"--version"}), 0);
  EXPECT_EQ(host_.out_, "Korvane V1.2\n");
}

TEST_F(RunTest, HelpBesideOtherArgumentsIsAnAreaListFileName) {
  EXPECT_EQ(RunWith({"--help", "/w"}), 2);
  EXPECT_THAT(OutputLines(host_.err_),
              testing::Contains("Error: --help not found !"));
}

TEST_F(RunTest, ReportLinesOfAWriteModeRun) {
  host_.AddFile("/work/korvane.ini", "Command=MAKEFB\n");
  host_.AddFile("/work/RUNFB.DAT", "beta Alpha\r\nALPHA\r\n");
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/w"}), 0);
  // Standard output carries the command lines alone; the report goes to
  // standard error.
  EXPECT_EQ(host_.out_, "MAKEFB ALPHA \nMAKEFB beta \n");
  EXPECT_THAT(OutputLines(host_.err_),
              ElementsAre("Korvane V1.2", "INI File:/work/korvane.ini",
                          "Loading/Sorting....", "3 infile Entries.",
                          "Purged 1 duplicate entries.", "Re-building 2 areas.",
                          "Done."));
  EXPECT_TRUE(host_.children_started_.empty());
}

TEST_F(RunTest, OnlyABareWSendsTheReportToStandardError) {
  host_.AddFile("/work/korvane.ini", "Command=MAKEFB\n");
  host_.AddFile("/work/RUNFB.DAT", "A\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"RUNFB.DAT", "/w"},
        std::vector<std::string>{"RUNFB.DAT", "/wOUT.BAT"},
        std::vector<std::string>{"RUNFB.DAT"}}) {
    SCOPED_TRACE(args.back());
    host_.out_.clear();
    host_.err_.clear();
    EXPECT_EQ(RunWith(args), 0);
    const std::string& report =
        args.back() == "/w" ? host_.err_ : host_.out_;
    EXPECT_EQ(OutputLines(report).back(), "Done.");
    EXPECT_EQ(args.back() == "/w" ? host_.out_ : host_.err_,
              args.back() == "/w" ? "MAKEFB A \n" : "");
  }
}

TEST_F(RunTest, WriteModeWithAFileWritesTheCommandsThere) {
  host_.AddFile("/work/korvane.ini", "Command=MAKEFB\nMaxAreas=5\n");
  host_.AddFile("/work/RUNFB.DAT", "B A\r\n");
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/wout.bat"}), 0);
  const std::string* written = host_.FileBytes("/work/OUT.BAT");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(*written, "MAKEFB A B \n");
  EXPECT_THAT(host_.out_, Not(HasSubstr("MAKEFB")));
}

TEST_F(RunTest, EmptyAreaListFileRebuildsNothing) {
  host_.AddFile("/work/RUNFB.DAT", "");
  EXPECT_EQ(RunWith({"RUNFB.DAT"}), 0);
  EXPECT_THAT(
      OutputLines(host_.out_),
      ElementsAre("Korvane V1.2", "INI File:/work/", "Loading/Sorting....",
                  "0 infile Entries.", "Purged 0 duplicate entries.",
                  "Re-building 0 areas.", "Done."));
  EXPECT_TRUE(host_.children_started_.empty());
}

TEST_F(RunTest, MissingAreaListFileEndsWithCode2) {
  AddTosserFiles();
  EXPECT_EQ(RunWith({"Nope.dat", "/TNSEAL", "/TLTICK.LOG", "/AAREA.DAT"}), 2);
  EXPECT_THAT(
      OutputLines(host_.out_),
      ElementsAre("Korvane V1.2", "INI File:/work/", "Loading/Sorting....",
                  "Maximus Version 0 area file.", "0 File Tosser entries.",
                  "Error: Nope.dat not found !"));
  EXPECT_EQ(TickLog(), kEmptyTickLog);  // no completion entry
}

struct TosserSwitchCase {
  const char* name;
  std::vector<std::string> switches;
  bool in_use;
};

void PrintTo(const TosserSwitchCase& c, std::ostream* os) { *os << c.name; }

class TosserSwitchTest : public RunTest,
                         public testing::WithParamInterface<TosserSwitchCase> {
};

// The tosser log is scanned, reported and completed only when all three
// switches have values.
TEST_P(TosserSwitchTest, TosserLinesAndEntryNeedAllThreeSwitches) {
  AddTosserFiles();
  host_.AddFile("/work/RUNFB.DAT", "News news Files\r\n");
  std::vector<std::string> args = {"RUNFB.DAT", "/w"};
  args.insert(args.end(), GetParam().switches.begin(),
              GetParam().switches.end());
  EXPECT_EQ(RunWith(args), 0);

  const std::vector<std::string> lines = OutputLines(host_.err_);
  if (GetParam().in_use) {
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[3], "Maximus Version 0 area file.");
    EXPECT_EQ(lines[4], "0 File Tosser entries.");
    EXPECT_EQ(lines[5], "3 infile Entries.");
    ASSERT_EQ(TickLog().rfind(kEmptyTickLog, 0), 0u);
    const std::string entry = TickLog().substr(sizeof(kEmptyTickLog) - 1);
    EXPECT_EQ(entry.substr(0, 2), ": ");
    EXPECT_EQ(entry.substr(17), " KVR  Korvane : 2 areas processed\r\n");
  } else {
    EXPECT_THAT(host_.err_, Not(HasSubstr("Maximus Version")));
    EXPECT_THAT(host_.err_, Not(HasSubstr("File Tosser entries")));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2],
              "Warning: /TN, /TL and /A go together; the tosser log is not "
              "read");
    EXPECT_EQ(lines[4], "3 infile Entries.");
    EXPECT_EQ(TickLog(), kEmptyTickLog);
  }
  EXPECT_EQ(lines.back(), "Done.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TosserSwitchTest,
    testing::Values(
        TosserSwitchCase{
            "AllThree", {"/TNSEAL", "/TLtick.log", "/Aarea.dat"}, true},
        TosserSwitchCase{"NoAreaFile", {"/TNSEAL", "/TLTICK.LOG"}, false},
        TosserSwitchCase{"NoLog", {"/TNSEAL", "/AAREA.DAT"}, false},
        TosserSwitchCase{"NoName", {"/TLTICK.LOG", "/AAREA.DAT"}, false},
        TosserSwitchCase{
            "BareName", {"/TN+", "/TLTICK.LOG", "/AAREA.DAT"}, false}),
    [](const testing::TestParamInfo<TosserSwitchCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(RunTest, MissingAreaFileLeavesNoCompletionEntry) {
  host_.AddFile("/work/TICK.LOG", kEmptyTickLog);
  host_.AddFile("/work/RUNFB.DAT", "NEWS\r\n");
  EXPECT_EQ(
      RunWith({"RUNFB.DAT", "/w", "/TNSEAL", "/TLTICK.LOG", "/AAREA.DAT"}), 1);
  EXPECT_THAT(OutputLines(host_.err_),
              testing::Contains("Error: AREA.DAT not found !"));
  EXPECT_EQ(OutputLines(host_.err_).back(), "Done.");
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

TEST_F(RunTest, FailingChildGivesCode1AfterEveryBatch) {
  AddTosserFiles();
  host_.AddFile("/work/korvane.ini", "Command=MAKEFB\nPreOptions=-A\n");
  host_.AddFile("/work/RUNFB.DAT", "C B A\r\n");
  host_.next_results_ = {{true, 0}, {true, 5}, {true, 0}};
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/TNSEAL", "/TLTICK.LOG", "/AAREA.DAT"}), 1);
  ASSERT_EQ(host_.children_started_.size(), 3u);
  EXPECT_EQ(host_.children_started_[0].program, "MAKEFB");
  EXPECT_EQ(host_.children_started_[0].tail, "-A A ");
  EXPECT_EQ(host_.children_started_[2].tail, "-A C ");
  const std::vector<std::string> lines = OutputLines(host_.out_);
  EXPECT_THAT(lines, testing::Contains("Starting MAKEFB"));
  EXPECT_THAT(lines, testing::Contains("Error: MAKEFB ended with exit code 5"));
  EXPECT_EQ(lines.back(), "Done.");
  // Those areas were not all rebuilt: the next run retries them.
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

TEST_F(RunTest, ChildThatCannotStartGivesCode1) {
  host_.AddFile("/work/korvane.ini", "Command=/no/such/program\n");
  host_.AddFile("/work/RUNFB.DAT", "A\r\n");
  host_.next_results_ = {{false, 0, "No such file or directory"}};
  EXPECT_EQ(RunWith({"RUNFB.DAT"}), 1);
  EXPECT_THAT(OutputLines(host_.out_),
              testing::Contains("Error: unable to start /no/such/program (No "
                                "such file or directory)"));
  EXPECT_EQ(OutputLines(host_.out_).back(), "Done.");
}

TEST_F(RunTest, UnwritableOutFileEndsWithCode3AtOnce) {
  AddTosserFiles();
  host_.AddFile("/work/RUNFB.DAT", "A\r\n");
  host_.FailWritesTo("OUT.BAT");
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/wout.bat", "/TNSEAL", "/TLTICK.LOG",
                     "/AAREA.DAT"}),
            3);
  const std::vector<std::string> lines = OutputLines(host_.out_);
  EXPECT_EQ(lines.back(), "Error: unable to write OUT.BAT");
  EXPECT_THAT(lines, Not(testing::Contains("Done.")));
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

TEST_F(RunTest, ListOfMoreThan16380DifferentNamesIsRuntimeError214) {
  std::string names;
  for (int i = 0; i <= 16380; ++i) {
    names += "AREA" + std::to_string(i) + "\r\n";
  }
  host_.AddFile("/work/RUNFB.DAT", names);
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/w"}), 214);
  EXPECT_EQ(host_.out_, "");
  ASSERT_FALSE(host_.err_.empty());
  EXPECT_EQ(OutputLines(host_.err_).back(), "Runtime error 214");
  EXPECT_THAT(host_.err_, Not(HasSubstr("Done.")));
}

TEST_F(RunTest, DuplicatesDoNotFillTheList) {
  // Many more names than the list holds, but few different ones.
  std::string names;
  for (int i = 0; i < 20000; ++i) {
    names += "AREA" + std::to_string(i % 7) + "\r\n";
  }
  host_.AddFile("/work/RUNFB.DAT", names);
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/w"}), 0);
  EXPECT_THAT(OutputLines(host_.err_), testing::Contains("Re-building 7 areas."));
}

// ---------------------------------------------------------------------------
// The completion entry is written only when everything was handed on.

constexpr char kTosserArgs[] = "/TNSEAL";

class EntryTest : public RunTest {
 protected:
  void SetUp() override {
    AddTosserFiles();
    host_.AddFile("/work/korvane.ini", "Command=MAKEFB\n");
    host_.AddFile("/work/RUNFB.DAT", "NEWS\r\n");
  }

  int RunTosser(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"RUNFB.DAT", kTosserArgs, "/TLTICK.LOG",
                                     "/AAREA.DAT"};
    args.insert(args.end(), more.begin(), more.end());
    return RunWith(args);
  }

  [[nodiscard]] bool EntryWritten() const {
    return TickLog().find("KVR  Korvane") != std::string::npos;
  }
};

TEST_F(EntryTest, FailedOrUnstartableRebuildLeavesNoEntry) {
  for (const ChildResult& result :
       {ChildResult{true, 2}, ChildResult{false, 0}}) {
    host_.out_.clear();
    host_.next_results_ = {result};
    EXPECT_EQ(RunTosser(), 1);
    EXPECT_EQ(OutputLines(host_.out_).back(), "Done.");
    EXPECT_EQ(TickLog(), kEmptyTickLog);
  }
  host_.out_.clear();
  EXPECT_EQ(RunTosser(), 0);
  EXPECT_TRUE(EntryWritten());
}

TEST_F(EntryTest, AppendThatFailsIsUndoneAndReported) {
  const std::string log = std::string(kEmptyTickLog) + "\x1a";
  host_.AddFile("/work/TICK.LOG", log);
  host_.LimitFileSize("TICK.LOG", log.size() + 20);
  EXPECT_EQ(RunTosser(), 3);
  const std::vector<std::string> lines = OutputLines(host_.out_);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Error: unable to write TICK.LOG");
  EXPECT_EQ(lines.back(), "Done.");  // the rebuilds did run
  EXPECT_EQ(host_.children_started_.size(), 1u);
  EXPECT_EQ(TickLog(), log);
}

TEST_F(EntryTest, LogThatCannotBeAppendedToIsAWriteFailure) {
  host_.FailWritesTo("TICK.LOG");
  EXPECT_EQ(RunTosser(), 3);
  EXPECT_THAT(OutputLines(host_.out_),
              testing::Contains("Error: unable to write TICK.LOG"));
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

struct ReadErrorCase {
  const char* name;
  const char* path;     // the file whose read fails
  const char* message;  // the error line
};

void PrintTo(const ReadErrorCase& c, std::ostream* os) { *os << c.name; }

class ReadErrorTest : public EntryTest,
                      public testing::WithParamInterface<ReadErrorCase> {};

// A read error is no end of file: the run ends at once, before any rebuild
// and without an entry.
TEST_P(ReadErrorTest, EndsTheRunWithCode4) {
  host_.FailReadsOf(GetParam().path, 3);
  EXPECT_EQ(RunTosser(), 4);
  const std::vector<std::string> lines = OutputLines(host_.out_);
  EXPECT_EQ(lines.back(), GetParam().message);
  EXPECT_THAT(lines, Not(testing::Contains("Done.")));
  EXPECT_TRUE(host_.children_started_.empty());
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReadErrorTest,
    testing::Values(
        ReadErrorCase{"Log", "/work/TICK.LOG", "Error: unable to read TICK.LOG"},
        ReadErrorCase{"AreaFile", "/work/AREA.DAT",
                      "Error: unable to read AREA.DAT"},
        ReadErrorCase{"AreaListFile", "/work/RUNFB.DAT",
                      "Error: unable to read RUNFB.DAT"},
        ReadErrorCase{"Configuration", "/work/korvane.ini",
                      "Error: unable to read /work/korvane.ini"}),
    [](const testing::TestParamInfo<ReadErrorCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(EntryTest, FilesAcceptedDuringTheRunWithholdTheEntry) {
  const std::string accepted =
      "! 19 Dec 04:12:33 SEAL ACCEPTING A.ZIP D:\\FILES\\NEWS\r\n";
  host_.while_child_runs_ = [&](FakeHost& host) {
    host.AddFile("/work/TICK.LOG", *host.FileBytes("/work/TICK.LOG") + accepted);
  };
  EXPECT_EQ(RunTosser(), 1);
  const std::vector<std::string> lines = OutputLines(host_.out_);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "Warning: TICK.LOG grew during the run; no completion entry "
            "written");
  EXPECT_EQ(lines.back(), "Done.");
  EXPECT_EQ(TickLog(), kEmptyTickLog + accepted);
}

TEST_F(EntryTest, OtherLinesAddedDuringTheRunDoNotMatter) {
  const std::string other = "! 19 Dec 04:12:33 BINK ACCEPTING A.ZIP D:\\X\r\n";
  host_.while_child_runs_ = [&](FakeHost& host) {
    host.AddFile("/work/TICK.LOG", *host.FileBytes("/work/TICK.LOG") + other);
  };
  EXPECT_EQ(RunTosser(), 0);
  ASSERT_EQ(TickLog().rfind(kEmptyTickLog + other, 0), 0u);
  EXPECT_TRUE(EntryWritten());
}

TEST_F(EntryTest, LockIsHeldFromBeforeTheScanUntilAfterTheEntry) {
  EXPECT_EQ(RunTosser(), 0);
  EXPECT_THAT(host_.locked_during_children_, ElementsAre(true));
  EXPECT_TRUE(host_.locked_.empty());
  EXPECT_THAT(host_.out_, Not(HasSubstr("Waiting")));
}

TEST_F(EntryTest, AnotherRunHoldingTheLockEndsTheRunWithCode5) {
  host_.other_run_ = FakeHost::OtherRun::kHoldsIt;
  EXPECT_EQ(RunTosser(), 5);
  EXPECT_THAT(OutputLines(host_.out_),
              ElementsAre("Korvane V1.2", "INI File:/work/korvane.ini",
                          "Waiting for another Korvane run on TICK.LOG",
                          "Error: TICK.LOG is in use by another run"));
  EXPECT_TRUE(host_.children_started_.empty());
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

TEST_F(EntryTest, ARunThatEndsWhileWeWaitLetsUsGoOn) {
  host_.other_run_ = FakeHost::OtherRun::kReleasesItSoon;
  EXPECT_EQ(RunTosser(), 0);
  const std::vector<std::string> lines = OutputLines(host_.out_);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], "Waiting for another Korvane run on TICK.LOG");
  EXPECT_EQ(lines[3], "Loading/Sorting....");
  EXPECT_TRUE(EntryWritten());
}

TEST_F(EntryTest, WithoutLocksTheRunGoesAheadUnlocked) {
  host_.other_run_ = FakeHost::OtherRun::kNoLocks;
  EXPECT_EQ(RunTosser(), 0);
  EXPECT_THAT(host_.locked_during_children_, ElementsAre(false));
  EXPECT_TRUE(EntryWritten());
}

TEST_F(EntryTest, StandardOutputThatFailsIsAWriteFailure) {
  host_.stdout_fails_ = true;
  EXPECT_EQ(RunTosser({"/w"}), 3);
  // The report of a bare /w is on standard error.
  EXPECT_EQ(OutputLines(host_.err_).back(),
            "Error: unable to write standard output");
  EXPECT_EQ(TickLog(), kEmptyTickLog);
  // Only the commands' standard output is the run's business.
  host_.out_.clear();
  EXPECT_EQ(RunTosser(), 0);
}

// The tosser may write between the look at the log and the entry: the
// look is made again, and the entry follows only what it has seen.
TEST_F(EntryTest, LogThatGrowsRightBeforeTheEntryIsLookedAtAgain) {
  const std::string accepted =
      "! 19 Dec 04:12:33 SEAL ACCEPTING A.ZIP D:\\FILES\\NEWS\r\n";
  const std::string other = "! 19 Dec 04:12:33 BINK Session ends\r\n";
  for (const std::string& added : {accepted, other}) {
    SCOPED_TRACE(added);
    AddTosserFiles();
    host_.out_.clear();
    host_.append_size_calls_ = 0;
    // The first size is the look's; the log grows before the second.
    host_.on_append_size_ = [&](FakeHost& host, int call) {
      if (call == 2) {
        host.AddFile("/work/TICK.LOG",
                     *host.FileBytes("/work/TICK.LOG") + added);
      }
    };
    const int code = RunTosser();
    if (added == accepted) {
      EXPECT_EQ(code, 1);
      EXPECT_THAT(OutputLines(host_.out_),
                  testing::Contains("Warning: TICK.LOG grew during the run; "
                                    "no completion entry written"));
      EXPECT_EQ(TickLog(), kEmptyTickLog + added);
    } else {
      EXPECT_EQ(code, 0);
      ASSERT_EQ(TickLog().rfind(kEmptyTickLog + added, 0), 0u);
      EXPECT_TRUE(EntryWritten());
    }
  }
}

TEST_F(EntryTest, LogThatKeepsGrowingIsLeftForTheNextRun) {
  host_.on_append_size_ = [](FakeHost& host, int) {
    host.AddFile("/work/TICK.LOG", *host.FileBytes("/work/TICK.LOG") +
                                       "  19 Dec 04:12:33 BINK busy\r\n");
  };
  EXPECT_EQ(RunTosser(), 1);
  EXPECT_THAT(OutputLines(host_.out_),
              testing::Contains("Warning: TICK.LOG grew during the run; no "
                                "completion entry written"));
  EXPECT_FALSE(EntryWritten());
}

// A /w file that is one of the run's inputs is refused before anything is
// read or written.
TEST_F(EntryTest, WriteModeOntoAnInputIsRefused) {
  // Switch values reach the run upper-cased ("tick.log" as TICK.LOG).
  for (const char* target :
       {"TICK.LOG", "tick.log", "AREA.DAT", "RUNFB.DAT", "KORVANE.INI"}) {
    SCOPED_TRACE(target);
    std::string shown = target;
    for (char& c : shown) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    host_.out_.clear();
    const std::string before_list = *host_.FileBytes("/work/RUNFB.DAT");
    EXPECT_EQ(RunTosser({std::string("/w") + target}), 3);
    EXPECT_THAT(OutputLines(host_.out_),
                ElementsAre("Korvane V1.2", "INI File:/work/korvane.ini",
                            "Error: unable to write " + shown));
    EXPECT_EQ(TickLog(), kEmptyTickLog);
    EXPECT_EQ(*host_.FileBytes("/work/RUNFB.DAT"), before_list);
  }
  // The log is an input only when it is in use.
  host_.out_.clear();
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/wTICK.LOG"}), 0);
}

}  // namespace
}  // namespace korvane
