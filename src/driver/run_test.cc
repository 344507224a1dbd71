/*
 * Runs KorvaneMain whole on a fake host and checks what the run leaves behind: exit code, both
 * output streams, children started and files written. A test puts its files in /work, calls
 * RunWith and then reads host_. The fixture has already added a korvane.ini with a Command, so a
 * test that needs other settings adds that file again before the run. Whether a tosser run was
 * marked as completed is read from the log itself: it is either still equal to kEmptyTickLog or
 * has an entry after that text. The content of the help text is checked apart, without a host.
 */
#include "driver/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/help_text.h"
#include "driver/run_test_util.h"
#include "testing/fixture.h"
#include "testing/output_lines.h"

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST_F(RunTest, NoArgumentsPrintsBannerAndUsage) {
  host_.AddFile("/work/korvane.ini", "Command=MAKEFB\n");
  EXPECT_EQ(RunWith({}), 0);
  // The whole output is compared, so a report line such as "INI File:" after the banner would fail
  // here.
  EXPECT_EQ(host_.out, "Korvane V1.2\n" + test::UsageText());
}

// The usage text stays as it is; --help adds, in lines of their own
// indented like the usage text's, what it predates, and --version adds the
// copyright and the licence.
TEST_F(RunTest, HelpAndVersionAsTheOnlyArgument) {
  EXPECT_EQ(RunWith({"--help"}), 0);
  EXPECT_EQ(host_.out, "Korvane V1.2\n" + test::UsageText() +
                           std::string(kHelpAfterUsage));

  // RunWith replaces the arguments but leaves the output of the run before, so each further run in
  // a test clears it first.
  host_.out.clear();
  EXPECT_EQ(RunWith({"-h"}), 0);
  EXPECT_EQ(host_.out, "Korvane V1.2\n" + test::UsageText() +
                           std::string(kHelpAfterUsage));

  host_.out.clear();
  EXPECT_EQ(RunWith({"--version"}), 0);
  EXPECT_EQ(host_.out, "Korvane V1.2\n" + std::string(kVersionAfterBanner));
  EXPECT_THAT(OutputLines(host_.out),
              ElementsAre("Korvane V1.2",
                          testing::AllOf(testing::StartsWith("Copyright "),
                                         HasSubstr("MIT licence"))));
}

TEST(HelpTextTest, ListsWhatTheUsageTextPredates) {
  const std::vector<std::string> lines =
      OutputLines(std::string(kHelpAfterUsage));
  for (const std::string& line : lines) {
    EXPECT_THAT(line, testing::StartsWith("  ")) << "not indented";
    EXPECT_LE(line.size(), 79U) << line;
  }
  const std::string text(kHelpAfterUsage);
  for (const char* item :
       {"/DEBUG", "--dry-run", "--help", "-h", "--version", "man korvane"}) {
    EXPECT_THAT(text, HasSubstr(item));
  }
  // Every exit code, each where a reader finds it: after a blank or a line's
  // indent, before a blank.
  for (const char* code : {" 0 ", " 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 ",
                           " 8 ", " 203 ", " 214 ", " 128+N "}) {
    // Without the blanks a 2 would also be found in 203, 214 and 128+N, and a missing entry for
    // code 2 would go unnoticed.
    EXPECT_THAT(text, HasSubstr(code));
  }
}

// --help is an option only when it stands alone. Here it is the first argument and so the area
// list file, while the bare /w moves the error to standard error.
TEST_F(RunTest, HelpBesideOtherArgumentsIsAnAreaListFileName) {
  EXPECT_EQ(RunWith({"--help", "/w"}), 2);
  EXPECT_THAT(OutputLines(host_.err),
              testing::Contains("Error: --help not found !"));
}

TEST_F(RunTest, ReportLinesOfAWriteModeRun) {
  host_.AddFile("/work/korvane.ini", "Command=MAKEFB\n");
  host_.AddFile("/work/RUNFB.DAT", "beta Alpha\r\nALPHA\r\n");
  // Alpha and ALPHA differ only in case, so 3 entries lose 1 and leave 2 areas. They come out
  // sorted, with the spelling ALPHA, and one to a command line because this ini sets no MaxAreas.
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/w"}), 0);
  // Standard output carries the command lines alone; the report goes to
  // standard error.
  EXPECT_EQ(host_.out, "MAKEFB ALPHA \nMAKEFB beta \n");
  EXPECT_THAT(OutputLines(host_.err),
              ElementsAre("Korvane V1.2", "INI File:/work/korvane.ini",
                          "Loading/Sorting....", "3 infile Entries.",
                          "Purged 1 duplicate entries.", "Re-building 2 areas.",
                          "Done."));
  EXPECT_TRUE(host_.children_started.empty());
}

TEST_F(RunTest, OnlyABareWSendsTheReportToStandardError) {
  host_.AddFile("/work/korvane.ini", "Command=MAKEFB\n");
  host_.AddFile("/work/RUNFB.DAT", "A\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"RUNFB.DAT", "/w"},
        std::vector<std::string>{"RUNFB.DAT", "/wOUT.BAT"},
        std::vector<std::string>{"RUNFB.DAT"}}) {
    SCOPED_TRACE(args.back());
    host_.out.clear();
    host_.err.clear();
    EXPECT_EQ(RunWith(args), 0);
    // The stream is chosen by the exact argument: /wOUT.BAT also selects write mode, but its
    // commands go to a file, which leaves standard output free for the report.
    const std::string& report = args.back() == "/w" ? host_.err : host_.out;
    EXPECT_EQ(OutputLines(report).back(), "Done.");
    // The other stream must hold the command line and nothing else for a bare /w, and nothing at
    // all in the other two cases.
    EXPECT_EQ(args.back() == "/w" ? host_.out : host_.err,
              args.back() == "/w" ? "MAKEFB A \n" : "");
  }
}

TEST_F(RunTest, WriteModeWithAFileWritesTheCommandsThere) {
  host_.AddFile("/work/korvane.ini", "Command=MAKEFB\nMaxAreas=5\n");
  host_.AddFile("/work/RUNFB.DAT", "B A\r\n");
  // MaxAreas=5 lets both areas share one command line, where the default would give two. The
  // relative name out.bat is resolved against the current folder, /work.
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/wout.bat"}), 0);
  const std::string* written = host_.FileBytes("/work/out.bat");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(*written, "MAKEFB A B \n");
  EXPECT_THAT(host_.out, Not(HasSubstr("MAKEFB")));
}

// An empty list is a valid run with all counts at 0, unlike a missing list, which ends with code
// 2.
TEST_F(RunTest, EmptyAreaListFileRebuildsNothing) {
  host_.AddFile("/work/RUNFB.DAT", "");
  EXPECT_EQ(RunWith({"RUNFB.DAT"}), 0);
  EXPECT_THAT(OutputLines(host_.out),
              ElementsAre("Korvane V1.2", "INI File:/work/korvane.ini",
                          "Loading/Sorting....", "0 infile Entries.",
                          "Purged 0 duplicate entries.", "Re-building 0 areas.",
                          "Done."));
  EXPECT_TRUE(host_.children_started.empty());
}

TEST_F(RunTest, MissingAreaListFileEndsWithCode2) {
  AddTosserFiles();
  EXPECT_EQ(RunWith({"Nope.dat", "/TNSEAL", "/TLTICK.LOG", "/AAREA.DAT"}), 2);
  // The tosser log and the area file are reported before the area list file is opened, so their
  // lines precede the error. The one accepted file in the log stands before its last completion
  // entry, hence 0 tosser entries. There is no "Done." after the error.
  EXPECT_THAT(
      OutputLines(host_.out),
      ElementsAre("Korvane V1.2", "INI File:/work/korvane.ini",
                  "Loading/Sorting....",
                  "Encountered Korvane Scan at 18 Dec 22:45:30",
                  "Maximus Version 2 area file.", "0 File Tosser entries.",
                  "Error: Nope.dat not found !"));
  EXPECT_EQ(TickLog(), kEmptyTickLog);  // no completion entry
}

struct TosserSwitchCase {
  const char* name;
  std::vector<std::string> switches;
  // True when the run must use the log and succeed, false when it must be refused with code 6.
  bool in_use;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in a
// failure instead of its raw bytes.
void PrintTo(const TosserSwitchCase& c, std::ostream* os) { *os << c.name; }

// RunTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class TosserSwitchTest : public RunTest,
                         public testing::WithParamInterface<TosserSwitchCase> {
};

// The tosser log is scanned, reported and completed only when all three
// switches have values; /TN or /TL without the others refuses the run.
TEST_P(TosserSwitchTest, TosserLinesAndEntryNeedAllThreeSwitches) {
  AddTosserFiles();
  host_.AddFile("/work/RUNFB.DAT", "News news Files\r\n");
  std::vector<std::string> args = {"RUNFB.DAT", "/w"};
  args.insert(args.end(), GetParam().switches.begin(),
              GetParam().switches.end());
  EXPECT_EQ(RunWith(args), GetParam().in_use ? 0 : 6);

  const std::vector<std::string> lines = OutputLines(host_.err);
  if (GetParam().in_use) {
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[4], "Maximus Version 2 area file.");
    EXPECT_EQ(lines[5], "0 File Tosser entries.");
    EXPECT_EQ(lines[6], "3 infile Entries.");
    // rfind with position 0 tests for a prefix: the old log must be kept and the entry added after
    // it. The sizeof below counts the terminating NUL, so 1 is taken off to start at the first new
    // byte.
    ASSERT_EQ(TickLog().rfind(kEmptyTickLog, 0), 0u);
    const std::string entry = TickLog().substr(sizeof(kEmptyTickLog) - 1);
    EXPECT_EQ(entry.substr(0, 2), ": ");
    // The entry opens with 2 characters and a time of 15, like "18 Dec 22:45:30", so the fixed
    // part starts at 17. The time itself is not compared. News and news are one area, which with
    // Files makes 2.
    EXPECT_EQ(entry.substr(17), " KVR  Korvane : 2 areas processed\r\n");
    EXPECT_EQ(lines.back(), "Done.");
  } else {
    // The refusal comes before "Loading/Sorting....", so no list is read and no command is
    // written.
    EXPECT_THAT(lines, ElementsAre("Korvane V1.2", "INI File:/work/korvane.ini",
                                   "Error: /TN, /TL and /A go together"));
    EXPECT_EQ(TickLog(), kEmptyTickLog);
    EXPECT_EQ(host_.out, "");
  }
}

// AllThree types tick.log and area.dat for files added in upper case, and the entry must still
// arrive in TICK.LOG. BareName shows that "/TN+" counts as a switch without a value.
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
    [](const testing::TestParamInfo<TosserSwitchCase>& c) {
      return std::string(c.param.name);
    });

TEST_F(RunTest, MissingAreaFileLeavesNoCompletionEntry) {
  // Only the log is added, since AddTosserFiles would supply AREA.DAT too. Its absence does not
  // stop the run: it goes on to "Done." but returns 1 and must not mark the log.
  host_.AddFile("/work/TICK.LOG", kEmptyTickLog);
  host_.AddFile("/work/RUNFB.DAT", "NEWS\r\n");
  EXPECT_EQ(
      RunWith({"RUNFB.DAT", "/w", "/TNSEAL", "/TLTICK.LOG", "/AAREA.DAT"}), 1);
  EXPECT_THAT(OutputLines(host_.err),
              testing::Contains("Error: AREA.DAT not found !"));
  EXPECT_EQ(OutputLines(host_.err).back(), "Done.");
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

TEST_F(RunTest, FailingChildGivesCode1AfterEveryBatch) {
  AddTosserFiles();
  host_.AddFile("/work/korvane.ini", "Command=MAKEFB\nPreOptions=-A\n");
  host_.AddFile("/work/RUNFB.DAT", "C B A\r\n");
  // One result for each child in order: whether it started, then its exit code. The sorted areas
  // A, B and C get a child each, so B fails with 5, C is still started, and the run returns 1, not
  // 5.
  host_.next_results = {{true, 0}, {true, 5}, {true, 0}};
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/TNSEAL", "/TLTICK.LOG", "/AAREA.DAT"}), 1);
  ASSERT_EQ(host_.children_started.size(), 3u);
  EXPECT_EQ(host_.children_started[0].program, "MAKEFB");
  EXPECT_EQ(host_.children_started[0].tail, "-A A ");
  EXPECT_EQ(host_.children_started[2].tail, "-A C ");
  const std::vector<std::string> lines = OutputLines(host_.out);
  EXPECT_THAT(lines, testing::Contains("Starting MAKEFB"));
  EXPECT_THAT(lines, testing::Contains("Error: MAKEFB ended with exit code 5"));
  EXPECT_EQ(lines.back(), "Done.");
  // Those areas were not all rebuilt: the next run retries them.
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

TEST_F(RunTest, ChildThatCannotStartGivesCode1) {
  host_.AddFile("/work/korvane.ini", "Command=/no/such/program\n");
  host_.AddFile("/work/RUNFB.DAT", "A\r\n");
  // The third field is the system's error text, which the report repeats in parentheses.
  host_.next_results = {{false, 0, "No such file or directory"}};
  EXPECT_EQ(RunWith({"RUNFB.DAT"}), 1);
  EXPECT_THAT(OutputLines(host_.out),
              testing::Contains("Error: unable to start /no/such/program (No "
                                "such file or directory)"));
  EXPECT_EQ(OutputLines(host_.out).back(), "Done.");
}

// Unlike a failing child, a failed write ends the run without "Done.". The tosser switches are
// given so that a completion entry could have been written.
TEST_F(RunTest, UnwritableOutFileEndsWithCode3AtOnce) {
  AddTosserFiles();
  host_.AddFile("/work/RUNFB.DAT", "A\r\n");
  host_.FailWritesTo("out.bat");
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/wout.bat", "/TNSEAL", "/TLTICK.LOG",
                     "/AAREA.DAT"}),
            3);
  const std::vector<std::string> lines = OutputLines(host_.out);
  EXPECT_EQ(lines.back(),
            "Error: unable to write out.bat (No space left on device)");
  EXPECT_THAT(lines, Not(testing::Contains("Done.")));
  EXPECT_EQ(TickLog(), kEmptyTickLog);
}

TEST_F(RunTest, ListOfMoreThan16380DifferentNamesIsRuntimeError214) {
  std::string names;
  // The bound is inclusive: 0 to 16380 makes 16381 different names, one more than the list holds.
  for (int i = 0; i <= 16380; ++i) {
    names += "AREA" + std::to_string(i) + "\r\n";
  }
  host_.AddFile("/work/RUNFB.DAT", names);
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/w"}), 214);
  EXPECT_EQ(host_.out, "");
  ASSERT_FALSE(host_.err.empty());
  EXPECT_EQ(OutputLines(host_.err).back(), "Runtime error 214");
  EXPECT_THAT(host_.err, Not(HasSubstr("Done.")));
}

TEST_F(RunTest, DuplicatesDoNotFillTheList) {
  // Many more names than the list holds, but few different ones.
  std::string names;
  // The 20000 entries name just AREA0 to AREA6. Duplicates must therefore be dropped while the
  // list is filled; purging them after loading would already have ended in runtime error 214.
  for (int i = 0; i < 20000; ++i) {
    names += "AREA" + std::to_string(i % 7) + "\r\n";
  }
  host_.AddFile("/work/RUNFB.DAT", names);
  EXPECT_EQ(RunWith({"RUNFB.DAT", "/w"}), 0);
  EXPECT_THAT(OutputLines(host_.err),
              testing::Contains("Re-building 7 areas."));
}

}  // namespace
}  // namespace korvane
