// Whole runs whose tosser log changes under them at the worst moments: a
// tosser line written between the last look at the log and the entry, a
// last line the tosser is still writing, an entry that does not reach the
// disk, a rotation. The fake host makes each moment happen exactly there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "driver/run.h"
#include "driver/run_test_util.h"
#include "testing/fixture.h"
#include "testing/output_lines.h"

namespace korvane {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

const std::string kNews =
    "! 19 Dec 04:10:00 SEAL ACCEPTING FNEWS351.ZIP D:\\FILES\\NEWS\\\r\n";
const std::string kUtils =
    "! 19 Dec 04:12:33 SEAL ACCEPTING PKZ204G.EXE D:\\FILES\\UTILS\\\r\n";
constexpr char kGrew[] =
    "Warning: TICK.LOG grew during the run; no completion entry written";
constexpr char kUnfinished[] =
    "Warning: TICK.LOG ends in an unfinished line; no completion entry "
    "written";
constexpr char kRotated[] =
    "Warning: TICK.LOG was rotated or cut during the run; no completion "
    "entry written";

class LogChangeTest : public RunTest {
 protected:
  void SetUp() override {
    host_.AddFile("/work/korvane.ini", "Command=MAKEFB\nMaxAreas=10\n");
    host_.AddFile("/work/RUNFB.DAT", "");
    host_.AddFile("/work/FAREA.DAT", test::Fixture("dos-style/FArea.Dat"));
  }

  int RunTosser() {
    host_.out.clear();
    host_.children_started.clear();
    return RunWith({"RUNFB.DAT", "/TNSEAL", "/TLTICK.LOG", "/AFAREA.DAT"});
  }

  // The areas each rebuild of the last run was asked for.
  [[nodiscard]] std::vector<std::string> Rebuilt() const {
    std::vector<std::string> tails;
    for (const FakeHost::Child& child : host_.children_started) {
      // Without the blank before the empty PostOptions.
      std::string tail = child.tail;
      while (tail.ends_with(' ')) {
        tail.pop_back();
      }
      tails.push_back(tail);
    }
    return tails;
  }

  [[nodiscard]] static bool HasEntry(const std::string& log) {
    return log.find("KVR  Korvane") != std::string::npos;
  }
};

// The tosser appends its line after the run's last look at the log and
// before the entry lands: the entry would stand after a file no rebuild saw
// and hide it. It is blanked out instead, so the next run finds the file;
// the tosser's bytes all stay, and the log's Ctrl-Z bytes with them.
TEST_F(LogChangeTest, LineWrittenInTheLastMomentIsFoundByTheNextRun) {
  for (const std::string ending : {"", "\x1a", "\x1a\x1a"}) {
    SCOPED_TRACE(testing::PrintToString(ending));
    host_.AddFile("/work/TICK.LOG", kNews + ending);
    host_.before_append = [](FakeHost& host) {
      host.before_append = nullptr;
      host.AddFile("/work/TICK.LOG",
                   *host.FileBytes("/work/TICK.LOG") + kUtils);
    };
    EXPECT_EQ(RunTosser(), 1);
    EXPECT_THAT(Rebuilt(), ElementsAre("NEWS"));
    const std::vector<std::string> lines = OutputLines(host_.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], kGrew);
    const std::string log = TickLog();
    std::string kept = kNews;
    kept += ending;
    kept += kUtils;
    ASSERT_EQ(log.substr(0, kept.size()), kept);
    const std::string blanked = log.substr(kept.size());
    EXPECT_EQ(blanked.find_first_not_of(' '), blanked.size() - 2) << blanked;
    EXPECT_TRUE(blanked.ends_with("\r\n"));

    EXPECT_EQ(RunTosser(), 0);
    EXPECT_THAT(Rebuilt(), ElementsAre("NEWS UTILS"));
    EXPECT_EQ(TickLog().substr(0, log.size()), log);
    EXPECT_TRUE(HasEntry(TickLog().substr(log.size())));
  }
}

// A last line without its line end may be one the tosser is writing: the
// run waits a while for its end, and writes no entry while it has none.
TEST_F(LogChangeTest, UnfinishedLastLineHoldsTheEntryBack) {
  const std::string half = kUtils.substr(0, kUtils.find("UTILS") + 3);
  const std::string rest = kUtils.substr(half.size());
  const std::string bink_half = "  19 Dec 04:12:40 BINK Sess";
  struct Case {
    std::string name;
    std::string log;
    std::string finished_during_the_wait;  // empty: never finished
    int code;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"tosser line never finished", kNews + half, "", 1, kUnfinished},
      {"before final Ctrl-Z bytes", kNews + half + "\x1a\x1a", "", 1,
       kUnfinished},
      {"tosser line finished meanwhile", kNews + half, rest, 1, kGrew},
      {"other program's line finished", kNews + bink_half, "ion ends\r\n", 0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.AddFile("/work/TICK.LOG", c.log);
    host_.paused = std::chrono::milliseconds(0);
    host_.on_pause = [&c](FakeHost& host) {
      if (!c.finished_during_the_wait.empty() &&
          host.paused >= std::chrono::milliseconds(500)) {
        host.on_pause = nullptr;
        host.AddFile("/work/TICK.LOG", *host.FileBytes("/work/TICK.LOG") +
                                           c.finished_during_the_wait);
      }
    };
    EXPECT_EQ(RunTosser(), c.code);
    const std::vector<std::string> lines = OutputLines(host_.out);
    if (c.warning.empty()) {
      EXPECT_TRUE(HasEntry(TickLog()));
    } else {
      // The only warning: B12's wait comes before the look at the growth.
      EXPECT_THAT(lines, Contains(c.warning));
      EXPECT_THAT(lines,
                  Not(Contains(c.warning == kGrew ? kUnfinished : kGrew)));
      EXPECT_EQ(TickLog(), c.log + c.finished_during_the_wait);
    }
    if (c.finished_during_the_wait.empty()) {
      EXPECT_EQ(host_.paused, host_.LineEndWait());
    } else {
      EXPECT_LT(host_.paused, host_.LineEndWait());
    }
  }
  // Once the tosser's line has its end, the next run takes its file.
  host_.on_pause = nullptr;
  host_.AddFile("/work/TICK.LOG", kNews + half + rest);
  EXPECT_EQ(RunTosser(), 0);
  EXPECT_THAT(Rebuilt(), ElementsAre("NEWS UTILS"));
}

// The entry counts only once it is on the disk: a failed sync or close is a
// failed entry, taken back.
TEST_F(LogChangeTest, EntryThatDoesNotReachTheDiskIsTakenBack) {
  for (const bool sync_fails : {true, false}) {
    SCOPED_TRACE(sync_fails ? "sync" : "close");
    host_.AddFile("/work/TICK.LOG", kNews + "\x1a");
    host_.sync_fails = sync_fails;
    host_.close_fails = !sync_fails;
    EXPECT_EQ(RunTosser(), 3);
    const std::vector<std::string> lines = OutputLines(host_.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Error: unable to write TICK.LOG (Input/output error)");
    EXPECT_EQ(lines.back(), "Done.");
    EXPECT_EQ(TickLog(), kNews + "\x1a");
  }
}

// Rotated while the rebuild ran: the name names a new, empty log. No entry
// goes into it; the next run reads the rotated copy, whose files no entry
// covers.
TEST_F(LogChangeTest, LogRotatedDuringTheRunIsReadFromItsCopyNextTime) {
  host_.AddFile("/work/TICK.LOG", kNews);
  host_.while_child_runs = [](FakeHost& host) {
    host.while_child_runs = nullptr;
    host.AddFile("/work/TICK.LOG", *host.FileBytes("/work/TICK.LOG") + kUtils);
    host.RenameFile("/work/TICK.LOG", "/work/TICK.LOG.1");
    host.AddFile("/work/TICK.LOG", "");
  };
  EXPECT_EQ(RunTosser(), 1);
  EXPECT_THAT(OutputLines(host_.out), Contains(kRotated));
  EXPECT_EQ(TickLog(), "");
  EXPECT_EQ(*host_.FileBytes("/work/TICK.LOG.1"), kNews + kUtils);

  EXPECT_EQ(RunTosser(), 0);
  EXPECT_THAT(Rebuilt(), ElementsAre("NEWS UTILS"));
  EXPECT_TRUE(HasEntry(TickLog()));
  EXPECT_EQ(*host_.FileBytes("/work/TICK.LOG.1"), kNews + kUtils);
}

}  // namespace
}  // namespace korvane
