// A run that a signal asks to end, or whose report cannot be written, ends
// at its next step and marks nothing done.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run.h"
#include "driver/run_test_util.h"
#include "testing/output_lines.h"

namespace korvane {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

class StopTest : public RunTest {
 protected:
  void SetUp() override {
    AddTosserFiles();
    host_.AddFile("/work/korvane.ini", "Command=MAKEFB\n");
    host_.AddFile("/work/RUNFB.DAT", "NEWS UTILS\r\n");
  }

  int RunTosser(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"RUNFB.DAT", "/TNSEAL", "/TLTICK.LOG",
                                     "/AAREA.DAT"};
    args.insert(args.end(), more.begin(), more.end());
    return RunWith(args);
  }
};

// The signal comes while the first of two rebuilds runs: that one ends,
// the second is never started, the lock is held until the end of the
// first, and no entry is written.
TEST_F(StopTest, SignalDuringARebuildEndsTheRunAfterIt) {
  host_.while_child_runs = [](FakeHost& host) {
    host.interruption = Host::Interruption{"Terminated", 143};
  };
  EXPECT_EQ(RunTosser(), 143);
  EXPECT_EQ(host_.children_started.size(), 1u);
  EXPECT_THAT(host_.locked_during_children, ElementsAre(true));
  EXPECT_THAT(host_.locked, testing::IsEmpty());
  const std::vector<std::string> lines = OutputLines(host_.out);
  EXPECT_EQ(lines.back(), "Error: interrupted (Terminated)");
  EXPECT_THAT(lines, Not(Contains("Done.")));
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

// In write mode to standard output the message goes with the report, to
// standard error; no command line follows the signal.
TEST_F(StopTest, SignalBeforeTheCommandsStopsThemAll) {
  host_.interruption = Host::Interruption{"Hangup", 129};
  EXPECT_EQ(RunTosser({"/w"}), 129);
  EXPECT_EQ(host_.out, "");
  EXPECT_EQ(OutputLines(host_.err).back(), "Error: interrupted (Hangup)");
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

}  // namespace
}  // namespace korvane
