#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "driver/run.h"
#include "driver/run_test_util.h"
#include "testing/output_lines.h"

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// ---------------------------------------------------------------------------
// The completion entry is written only when everything was handed on.

constexpr char kTosserArgs[] = "/TNSEAL";

class EntryTest : public RunTest {
 protected:
  void SetUp() override {
    AddTosserFiles();
    // MAKEFB is the command and NEWS the one area, so a run that gets as far as rebuilding starts
    // exactly one child.
    host_.AddFile("/work/korvane.ini", "Command=MAKEFB\n");
    host_.AddFile("/work/RUNFB.DAT", "NEWS\r\n");
  }

  int RunTosser(const std::vector<std::string>& more = {}) {
    // All three of /TN, /TL and /A are needed to put the tosser log in use; without one of them no
    // entry would be tried.
    std::vector<std::string> args = {"RUNFB.DAT", kTosserArgs, "/TLTICK.LOG",
                                     "/AAREA.DAT"};
    args.insert(args.end(), more.begin(), more.end());
    return RunWith(args);
  }

  [[nodiscard]] bool EntryWritten() const {
    // After the earlier entry the log begins with.
    return TickLog().find("KVR  Korvane", sizeof(kEmptyTickLog) - 1) !=
           std::string::npos;
  }
};

TEST_F(EntryTest, FailedOrUnstartableRebuildLeavesNoEntry) {
  for (const ChildResult& result :
       {ChildResult{true, 2}, ChildResult{false, 0}}) {
    host_.out.clear();
    host_.next_results = {result};
    EXPECT_EQ(RunTosser(), 1);
    EXPECT_EQ(OutputLines(host_.out).back(), "Done.");
    EXPECT_EQ(TickLog(), kEmptyTickLog);
  }
  // No result is queued for this third run, so its child succeeds; the failures before it left no
  // entry in the way.
  host_.out.clear();
  EXPECT_EQ(RunTosser(), 0);
  EXPECT_TRUE(EntryWritten());
}

TEST_F(EntryTest, AppendThatFailsIsUndoneAndReported) {
  const std::string log = std::string(kEmptyTickLog) + "\x1a";
  host_.AddFile("/work/TICK.LOG", log);
  host_.LimitFileSize("TICK.LOG", log.size() + 20);
  EXPECT_EQ(RunTosser(), 3);
  const std::vector<std::string> lines = OutputLines(host_.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "Error: unable to write TICK.LOG (No space left on device)");
  EXPECT_EQ(lines.back(), "Done.");  // the rebuilds did run
  EXPECT_EQ(host_.children_started.size(), 1u);
  EXPECT_EQ(TickLog(), log);
}

TEST_F(EntryTest, LogThatCannotBeAppendedToIsAWriteFailure) {
  host_.FailWritesTo("TICK.LOG");
  EXPECT_EQ(RunTosser(), 3);
  EXPECT_THAT(OutputLines(host_.out),
              testing::Contains(
                  "Error: unable to write TICK.LOG (No space left on device)"));
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

struct ReadErrorCase {
  const char* name;
  const char* path;     // the file whose read fails
  bool denied;          // it cannot even be opened (no permission)
  const char* message;  // the error line
};

// GoogleTest finds this by the argument's type and prints the case name instead of the struct's
// bytes.
void PrintTo(const ReadErrorCase& c, std::ostream* os) { *os << c.name; }

class ReadErrorTest : public EntryTest,
                      public testing::WithParamInterface<ReadErrorCase> {};

// A read error is no end of file, and a file that is there but cannot be
// opened is no missing one: the run ends at once, before any rebuild and
// without an entry, and says why.
TEST_P(ReadErrorTest, EndsTheRunWithCode4) {
  if (GetParam().denied) {
    host_.DenyReading(GetParam().path);
  } else {
    host_.FailReadsOf(GetParam().path, 3);
  }
  EXPECT_EQ(RunTosser(), 4);
  const std::vector<std::string> lines = OutputLines(host_.out);
  EXPECT_EQ(lines.back(), GetParam().message);
  EXPECT_THAT(lines, Not(testing::Contains("Done.")));
  EXPECT_THAT(lines, Not(testing::Contains(HasSubstr("not found"))));
  EXPECT_TRUE(host_.children_started.empty());
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReadErrorTest,
    testing::Values(
        ReadErrorCase{"Log", "/work/TICK.LOG", false,
                      "Error: unable to read TICK.LOG (Input/output error)"},
        ReadErrorCase{"AreaFile", "/work/AREA.DAT", false,
                      "Error: unable to read AREA.DAT (Input/output error)"},
        ReadErrorCase{"AreaListFile", "/work/RUNFB.DAT", false,
                      "Error: unable to read RUNFB.DAT (Input/output error)"},
        ReadErrorCase{
            "Configuration", "/work/korvane.ini", false,
            "Error: unable to read /work/korvane.ini (Input/output error)"},
        ReadErrorCase{"LogDenied", "/work/TICK.LOG", true,
                      "Error: unable to read TICK.LOG (Permission denied)"},
        ReadErrorCase{"AreaFileDenied", "/work/AREA.DAT", true,
                      "Error: unable to read AREA.DAT (Permission denied)"},
        ReadErrorCase{"AreaListFileDenied", "/work/RUNFB.DAT", true,
                      "Error: unable to read RUNFB.DAT (Permission denied)"},
        ReadErrorCase{
            "ConfigurationDenied", "/work/korvane.ini", true,
            "Error: unable to read /work/korvane.ini (Permission denied)"}),
    [](const testing::TestParamInfo<ReadErrorCase>& c) {
      return std::string(c.param.name);
    });

// A log that cannot take the entry is found out before anything is done: a
// run that could not write it would rebuild everything on every run.
TEST_F(EntryTest, LogThatCannotBeOpenedForAppendingRefusesTheRun) {
  host_.DenyAppending("/work/TICK.LOG");
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run);
    host_.out.clear();
    EXPECT_EQ(dry_run ? RunTosser({"--dry-run"}) : RunTosser(), 3);
    EXPECT_THAT(OutputLines(host_.out),
                ElementsAre("Korvane V1.2", "INI File:/work/korvane.ini",
                            "Error: unable to write TICK.LOG (Read-only file "
                            "system)"));
    EXPECT_TRUE(host_.children_started.empty());
    EXPECT_EQ(TickLog(), kEmptyTickLog);
  }
}

TEST_F(EntryTest, FilesAcceptedDuringTheRunWithholdTheEntry) {
  const std::string accepted =
      "! 19 Dec 04:12:33 SEAL ACCEPTING A.ZIP D:\\FILES\\NEWS\r\n";
  // The child runs between the scan and the entry, so the scan cannot have seen this line;
  // CheckLogGrowth finds it and counts one accepted file.
  host_.while_child_runs = [&](FakeHost& host) {
    host.AddFile("/work/TICK.LOG",
                 *host.FileBytes("/work/TICK.LOG") + accepted);
  };
  EXPECT_EQ(RunTosser(), 1);
  const std::vector<std::string> lines = OutputLines(host_.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "Warning: TICK.LOG grew during the run; no completion entry "
            "written");
  EXPECT_EQ(lines.back(), "Done.");
  EXPECT_EQ(TickLog(), kEmptyTickLog + accepted);
}

TEST_F(EntryTest, OtherLinesAddedDuringTheRunDoNotMatter) {
  // BINK is not the name given with /TN, so its files do not count and the entry may follow.
  const std::string other = "! 19 Dec 04:12:33 BINK ACCEPTING A.ZIP D:\\X\r\n";
  host_.while_child_runs = [&](FakeHost& host) {
    host.AddFile("/work/TICK.LOG", *host.FileBytes("/work/TICK.LOG") + other);
  };
  EXPECT_EQ(RunTosser(), 0);
  ASSERT_EQ(TickLog().rfind(kEmptyTickLog + other, 0), 0u);
  EXPECT_TRUE(EntryWritten());
}

TEST_F(EntryTest, LockIsHeldFromBeforeTheScanUntilAfterTheEntry) {
  EXPECT_EQ(RunTosser(), 0);
  // One flag per child: a single true means one child ran, with the lock held. That locked is
  // empty afterwards shows the release.
  EXPECT_THAT(host_.locked_during_children, ElementsAre(true));
  EXPECT_TRUE(host_.locked.empty());
  EXPECT_THAT(host_.out, Not(HasSubstr("Waiting")));
}

TEST_F(EntryTest, AnotherRunHoldingTheLockEndsTheRunWithCode5) {
  host_.other_run = FakeHost::OtherRun::kHoldsIt;
  EXPECT_EQ(RunTosser(), 5);
  // The lock is tried once without waiting, then with waiting; both come back busy and the run
  // ends before the "Loading/Sorting...." line and the scan.
  EXPECT_THAT(OutputLines(host_.out),
              ElementsAre("Korvane V1.2", "INI File:/work/korvane.ini",
                          "Waiting for another Korvane run on TICK.LOG",
                          "Error: TICK.LOG is in use by another run"));
  EXPECT_TRUE(host_.children_started.empty());
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

TEST_F(EntryTest, ARunThatEndsWhileWeWaitLetsUsGoOn) {
  host_.other_run = FakeHost::OtherRun::kReleasesItSoon;
  EXPECT_EQ(RunTosser(), 0);
  const std::vector<std::string> lines = OutputLines(host_.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], "Waiting for another Korvane run on TICK.LOG");
  EXPECT_EQ(lines[3], "Loading/Sorting....");
  EXPECT_TRUE(EntryWritten());
}

TEST_F(EntryTest, WithoutLocksTheRunGoesAheadUnlocked) {
  host_.other_run = FakeHost::OtherRun::kNoLocks;
  EXPECT_EQ(RunTosser(), 0);
  EXPECT_THAT(host_.locked_during_children, ElementsAre(false));
  EXPECT_TRUE(EntryWritten());
}

TEST_F(EntryTest, StandardOutputThatFailsIsAWriteFailure) {
  host_.stdout_fails = true;
  EXPECT_EQ(RunTosser({"/w"}), 3);
  // The report of a bare /w is on standard error.
  EXPECT_EQ(OutputLines(host_.err).back(),
            "Error: unable to write standard output (No space left on "
            "device)");
  EXPECT_EQ(TickLog(), kEmptyTickLog);
  // Only the commands' standard output is the run's business.
  host_.out.clear();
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
    host_.out.clear();
    host_.append_size_calls = 0;
    // The first size is the look's; the log grows before the second.
    host_.on_append_size = [&](FakeHost& host, int call) {
      // The second size is taken for the append and no longer equals growth.size, so AppendEntryTo
      // reports kLogChanged and the loop looks again.
      if (call == 2) {
        host.AddFile("/work/TICK.LOG",
                     *host.FileBytes("/work/TICK.LOG") + added);
      }
    };
    const int code = RunTosser();
    if (added == accepted) {
      EXPECT_EQ(code, 1);
      EXPECT_THAT(OutputLines(host_.out),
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

// A log cut (copied and truncated, say) while the entry goes in, and the
// tosser's next line written to it: whichever read or write of the entry
// the cut comes before, the run tells of the cut and no entry stands in the
// cut log, where it would hide the tosser's line.
TEST_F(EntryTest, LogCutWhileTheEntryGoesInGetsNoEntry) {
  const std::string late =
      "! 19 Dec 04:12:33 SEAL ACCEPTING A.ZIP D:\\FILES\\NEWS\r\n";
  const auto cut = [&late](FakeHost& host) {
    host.AddFile("/work/TICK.LOG", late);
  };
  struct Moment {
    std::string what;
    int read = 0;  // the cut comes before this read of the entry's, or
    bool before_append = false;  // before the entry's append
  };
  std::vector<Moment> moments = {{"before the append", 0, true}};
  for (int read = 1; read <= 4; ++read) {
    moments.push_back({"before read " + std::to_string(read), read, false});
  }
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    AddTosserFiles();
    host_.out.clear();
    // The entry's reads are counted from the rebuild on.
    int reads = 0;
    bool rebuilt = false;
    host_.while_child_runs = [&rebuilt](FakeHost&) { rebuilt = true; };
    host_.before_append_read = [&](FakeHost& host) {
      if (rebuilt && ++reads == m.read) {
        cut(host);
      }
    };
    host_.before_append = [&](FakeHost& host) {
      host.before_append = nullptr;
      if (m.before_append) {
        cut(host);
      }
    };
    EXPECT_EQ(RunTosser(), 1);
    EXPECT_THAT(OutputLines(host_.out),
                testing::Contains("Warning: TICK.LOG was rotated or cut during "
                                  "the run; no completion entry written"));
    ASSERT_EQ(TickLog().rfind(late, 0), 0u) << TickLog();
    EXPECT_THAT(TickLog(), Not(HasSubstr("KVR")));
  }
  host_.before_append_read = nullptr;
  host_.while_child_runs = nullptr;
}

TEST_F(EntryTest, LogThatKeepsGrowingIsLeftForTheNextRun) {
  // The log grows at each size call, so no look stays current. Attempts 1 to 3 end in kLogChanged;
  // the fourth look has attempt 4 > kAttempts and gives up with the warning, even with no accepted
  // file.
  host_.on_append_size = [](FakeHost& host, int) {
    host.AddFile("/work/TICK.LOG", *host.FileBytes("/work/TICK.LOG") +
                                       "  19 Dec 04:12:33 BINK busy\r\n");
  };
  EXPECT_EQ(RunTosser(), 1);
  EXPECT_THAT(OutputLines(host_.out),
              testing::Contains("Warning: TICK.LOG grew during the run; no "
                                "completion entry written"));
  EXPECT_FALSE(EntryWritten());
}

// A /w file that is one of the run's inputs is refused before anything is
// read or written.
TEST_F(EntryTest, WriteModeOntoAnInputIsRefused) {
  // Names are found whatever their case, and shown as typed.
  for (const char* target :
       {"TICK.LOG", "tick.log", "AREA.DAT", "RUNFB.DAT", "KORVANE.INI"}) {
    SCOPED_TRACE(target);
    const std::string shown =
        std::string(target) + " (it is a file this run reads)";
    host_.out.clear();
    const std::string before_list = *host_.FileBytes("/work/RUNFB.DAT");
    EXPECT_EQ(RunTosser({std::string("/w") + target}), 3);
    EXPECT_THAT(OutputLines(host_.out),
                ElementsAre("Korvane V1.2", "INI File:/work/korvane.ini",
                            "Error: unable to write " + shown));
    EXPECT_EQ(TickLog(), kEmptyTickLog);
    EXPECT_EQ(*host_.FileBytes("/work/RUNFB.DAT"), before_list);
  }
  // The log is an input only when it is in use.
  host_.out.clear();
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/wTICK.LOG"}), 0);
}

}  // namespace
}  // namespace korvane
