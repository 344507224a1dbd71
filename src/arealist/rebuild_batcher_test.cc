/*
 * Checks how area names are packed into rebuild command lines, and how those lines are then
 * written or started, against a fake host that records output, files and started programs. RunOn
 * is the common path: it loads names into a fresh AreaList, runs RunRebuildCommands on it and
 * hands back the outcome, after which the test compares what the host recorded. Hosts are made
 * anew for each run, since output and started children pile up in them. QuotedName is also tested
 * directly, and then through the packing, because quotes change how many names fit a line.
 */
#include "arealist/rebuild_batcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/fake_host.h"

namespace korvane {
namespace {

using Names = std::vector<std::string>;

// Filter and CaseSensitive keep their defaults. The limits are 16-bit like the fields they fill,
// so a test can pass 0 or a negative MaxAreas straight through.
RebuildSettings Settings(std::string command, std::string pre, std::string post,
                         std::int16_t max_areas, std::int16_t max_length) {
  RebuildSettings s;
  s.Command = std::move(command);
  s.PreOptions = std::move(pre);
  s.PostOptions = std::move(post);
  s.MaxAreas = max_areas;
  s.MaxLength = max_length;
  return s;
}

// Both constants leave quoting at its default, kNone, so expected lines show the names exactly as
// given whatever the platform.
const BatchOutput kToStandardOutput{.write_mode = true, .out_file = {}};
const BatchOutput kRunMode{.write_mode = false, .out_file = {}};

// Expectations depend on the order the list hands names back in, not on the order given here:
// RunMode passes N3, N1, N2 and expects N1 first.
BatchOutcome RunOn(FakeHost& host, const RebuildSettings& settings,
                   const Names& names,
                   const BatchOutput& output = kToStandardOutput) {
  AreaList list(/*case_sensitive=*/false);
  for (const std::string& n : names) {
    list.InsertName(n);
  }
  const BatchOutcome outcome = RunRebuildCommands(host, settings, output, list);
  // Packing consumes the list, so a finished run must leave it empty even when commands failed.
  // After a write failure the run stops at once, and what is left in the list is not checked.
  if (outcome != BatchOutcome::kWriteFailed) {
    EXPECT_EQ(list.Count(), 0);
  }
  return outcome;
}

// Starting at 10000 keeps the numbers five digits wide, so the names have equal length and their
// text order is their numeric order, up to n = 90000.
Names Numbered(const std::string& prefix, int n) {
  Names names;
  for (int i = 0; i < n; ++i) {
    names.push_back(prefix + std::to_string(10000 + i));
  }
  return names;
}

// Builds the expected text for a command without options. Names are joined by single blanks and
// the last one's blank comes from the " \n" ending. 60 names at 25 per line give lines of 25, 25
// and 10. per must be positive, or the outer loop would not advance.
std::string Lines(const std::string& command, const Names& names, int per) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); i += per) {
    out += command + " ";
    for (std::size_t j = i; j < names.size() && j < i + per; ++j) {
      out += names[j] + (j + 1 < names.size() && j + 1 < i + per ? " " : "");
    }
    out += " \n";
  }
  return out;
}

struct Case {
  const char* what;
  RebuildSettings settings;
  Names names;
  std::string output;  // standard output, warnings included
};

TEST(RunRebuildCommandsTest, WriteModeTable) {
  // These two lengths sit on either side of the limit for "FB" and MaxLength 20: "FB ", 15
  // characters and a blank make 19, which is below 20, while 16 characters make 20, which is not.
  const std::string n15(15, 'F');
  const std::string n16(16, 'S');
  // With MaxLength 1000 the 255-character limit decides. The blank after a name counts towards it:
  // 254 + 1 = 255 fits, 255 + 1 = 256 does not. Likewise 25 names of 9 characters take 250, and a
  // 26th would need 260.
  const std::string n254(254, 'x');
  const std::string n255(255, 'y');
  const Names nine = Numbered("AREA", 60);  // names of 9 characters
  // In the "negative budget" row "FB -X " alone is 6 characters against a MaxLength of 3, so no
  // name can fit. Each still gets its own line after a warning, and the outcome stays kOk.
  const std::vector<Case> cases = {
      {"defaults",
       Settings("MAKEFB", "", "", 1, 127),
       {"A", "B"},
       "MAKEFB A \nMAKEFB B \n"},
      {"options, two per line",
       Settings("MAKEFB", "-A", "-Q", 2, 127),
       {"N1", "N2", "N3"},
       "MAKEFB -A N1 N2 -Q \nMAKEFB -A N3 -Q \n"},
      {"MaxLength 20 gives Budget 16",
       Settings("FB", "", "", 10, 20),
       {"AAAA", "BBBB", "CCCC", "DDDD"},
       "FB AAAA BBBB CCCC \nFB DDDD \n"},
      {"Budget - 1 fits alone",
       Settings("FB", "", "", 10, 20),
       {n15, "Z"},
       "FB " + n15 + " \nFB Z \n"},
      {"Budget does not fit",
       Settings("FB", "", "", 10, 20),
       {"A", n16, "Z"},
       "FB A \nWarning: area " + n16 + " exceeds MaxLength\nFB " + n16 +
           " \nFB Z \n"},
      {"MaxAreas 0 counts as 1",
       Settings("FB", "", "", 0, 127),
       {"A", "B"},
       "FB A \nFB B \n"},
      {"MaxAreas -1 counts as 1",
       Settings("FB", "", "", -1, 127),
       {"A", "B"},
       "FB A \nFB B \n"},
      {"negative budget",
       Settings("FB", "-X", "", 5, 3),
       {"A", "B"},
       "Warning: area A exceeds MaxLength\nFB -X A \n"
       "Warning: area B exceeds MaxLength\nFB -X B \n"},
      {"BatchLine holds 255", Settings("FB", "", "", 100, 1000), nine,
       Lines("FB", nine, 25)},
      {"254 characters fit the BatchLine",
       Settings("FB", "", "", 100, 1000),
       {n254, "z"},
       "FB " + n254 + " \nFB z \n"},
      {"255 characters do not",
       Settings("FB", "", "", 100, 1000),
       {"a", n255},
       "FB a \nWarning: area " + n255 + " exceeds MaxLength\nFB " + n255 +
           " \n"},
      {"empty list", Settings("FB", "", "", 1, 127), {}, ""},
  };
  for (const Case& c : cases) {
    FakeHost host;
    EXPECT_EQ(RunOn(host, c.settings, c.names), BatchOutcome::kOk) << c.what;
    EXPECT_EQ(host.out, c.output) << c.what;
    // Write mode must only produce text; a started child here would mean the commands were run as
    // well.
    EXPECT_TRUE(host.children_started.empty()) << c.what;
  }
}

TEST(RunRebuildCommandsTest, LinesStayBelowMaxLength) {
  // Every line that holds names is at most MaxLength - 1 characters long.
  const Names names = {"A", "BB", "CCC", "DDDD", "EEEEE", "FFFFFF", "G"};
  // From 17 on, even the longest name fits a line of its own.
  for (std::int16_t max_length = 17; max_length < 40; ++max_length) {
    FakeHost host;
    RunOn(host, Settings("FB", "-P", "-Q", 10, max_length), names);
    std::size_t start = 0;
    std::size_t taken = 0;
    // end gets its value in the condition before the body reads it. The line is cut without its
    // newline, so that character does not count against MaxLength.
    for (std::size_t end;
         (end = host.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string line = host.out.substr(start, end - start);
      EXPECT_LE(line.size(), static_cast<std::size_t>(max_length - 1)) << line;
      // A line with k names holds k + 3 blanks: one after "FB", one after "-P", one after each
      // name and one after "-Q". Taking off 3 leaves the names on that line.
      taken +=
          static_cast<std::size_t>(std::count(line.begin(), line.end(), ' ')) -
          3;
    }
    // Short lines alone would prove little, since dropping names also keeps lines short; the total
    // shows that the number of names is preserved.
    EXPECT_EQ(taken, names.size()) << "MaxLength " << max_length;
  }
}

TEST(RunRebuildCommandsTest, WritesTheOutputFile) {
  FakeHost host;
  // Old contents are put in first so that appending, or leaving the file alone, would show up in
  // the comparison.
  host.AddFile("OUT.BAT", "old contents\n");
  const RebuildSettings settings = Settings("MAKEFB", "-A", "-Q", 2, 127);
  const BatchOutput output{.write_mode = true, .out_file = "OUT.BAT"};
  EXPECT_EQ(RunOn(host, settings, {"N1", "N2", "N3"}, output),
            BatchOutcome::kOk);
  ASSERT_NE(host.FileBytes("OUT.BAT"), nullptr);
  EXPECT_EQ(*host.FileBytes("OUT.BAT"),
            "MAKEFB -A N1 N2 -Q \nMAKEFB -A N3 -Q \n");
  EXPECT_EQ(host.out, "");
}

TEST(RunRebuildCommandsTest, EmptyListStillCreatesTheOutputFile) {
  FakeHost host;
  // A stale script left behind by an empty run would rebuild the old areas again when executed, so
  // the file must be emptied even though there is nothing to write.
  host.AddFile("OUT.BAT", "MAKEFB OLD \n");
  const RebuildSettings settings = Settings("MAKEFB", "", "", 1, 127);
  const BatchOutput output{.write_mode = true, .out_file = "OUT.BAT"};
  EXPECT_EQ(RunOn(host, settings, {}, output), BatchOutcome::kOk);
  ASSERT_NE(host.FileBytes("OUT.BAT"), nullptr);
  EXPECT_EQ(*host.FileBytes("OUT.BAT"), "");
}

TEST(RunRebuildCommandsTest, WriteFailure) {
  // The empty list matters because the file is created in that case too, so its failure has to be
  // reported even with no command line to write.
  for (const Names& names : {Names{"N1", "N2"}, Names{}}) {
    FakeHost host;
    host.FailWritesTo("OUT.BAT");
    const RebuildSettings settings = Settings("MAKEFB", "", "", 1, 127);
    const BatchOutput output{.write_mode = true, .out_file = "OUT.BAT"};
    EXPECT_EQ(RunOn(host, settings, names, output), BatchOutcome::kWriteFailed);
    EXPECT_EQ(host.out,
              "Error: unable to write OUT.BAT (No space left on device)\n");
    // No partly written file may remain under the target name, where a script could pick it up.
    EXPECT_EQ(host.FileBytes("OUT.BAT"), nullptr);
  }
}

// Names as a script takes them: sh words, or batch-file text.
TEST(QuotedNameTest, AsEachScriptTakesThem) {
  struct QuotingCase {
    std::string name;
    std::string shell;
    std::string batch;
  };
  // For it's, sh needs the quote closed, an escaped ' and the quote opened again, giving
  // 'it'\''s'; the backslash is doubled here only for C++. In the batch column 50%&x gets both
  // treatments: % is doubled and & brings the double quotes. The two bytes after Caf are above
  // 127, so sh quotes the name while a batch file takes it bare.
  const std::vector<QuotingCase> cases = {
      // Left as they are.
      {"NEWS", "NEWS", "NEWS"},
      {"fido.NODELIST", "fido.NODELIST", "fido.NODELIST"},
      {"a_b,c+d-e/f:g@h=i", "a_b,c+d-e/f:g@h=i", "a_b,c+d-e/f:g@h=i"},
      // The shell's own characters.
      {"GAMES&FUN", "'GAMES&FUN'", "\"GAMES&FUN\""},
      {"A|B", "'A|B'", "\"A|B\""},
      {"$HOME", "'$HOME'", "$HOME"},
      {"(MISC)", "'(MISC)'", "\"(MISC)\""},
      {"it's", "'it'\\''s'", "it's"},
      {"say\"hi\"", "'say\"hi\"'", "\"say\"\"hi\"\"\""},
      {"a;b", "'a;b'", "a;b"},
      {"*", "'*'", "*"},
      {"#1", "'#1'", "#1"},
      {"~x", "'~x'", "~x"},
      {"x\ty", "'x\ty'", "x\ty"},
      {"Caf\xC3\xA9", "'Caf\xC3\xA9'", "Caf\xC3\xA9"},
      // A batch file's own: % always doubled, ^ < > only quoted.
      {"100%", "100%", "100%%"},
      {"50%&x", "'50%&x'", "\"50%%&x\""},
      {"a^b", "'a^b'", "\"a^b\""},
      {"a<b>c", "'a<b>c'", "\"a<b>c\""},
  };
  for (const QuotingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuotedName(c.name, ScriptQuoting::kShell), c.shell);
    EXPECT_EQ(QuotedName(c.name, ScriptQuoting::kBatchFile), c.batch);
    EXPECT_EQ(QuotedName(c.name, ScriptQuoting::kNone), c.name);
  }
}

// Write mode writes the names quoted and counts them as written; run mode
// hands them on as they are.
TEST(RunRebuildCommandsTest, QuotedNamesCountAsWritten) {
  // MaxLength 18 leaves the names, with a blank after each, less than 10
  // characters: "A&B C DD" fits, "'A&B' C DD" does not.
  const RebuildSettings s = Settings("MAKEFB", "", "", 10, 18);
  {
    FakeHost host;
    // "MAKEFB 'A&B' C " is 15 characters; "DD " would bring it to 18, which is not below
    // MaxLength, so DD moves to a second line. Unquoted, the three names make a line of 16 and
    // stay together.
    RunOn(
        host, s, {"A&B", "C", "DD"},
        {.write_mode = true, .out_file = {}, .quoting = ScriptQuoting::kShell});
    EXPECT_EQ(host.out, "MAKEFB 'A&B' C \nMAKEFB DD \n");
  }
  {
    FakeHost host;
    RunOn(
        host, s, {"A&B", "C", "DD"},
        {.write_mode = true, .out_file = {}, .quoting = ScriptQuoting::kNone});
    EXPECT_EQ(host.out, "MAKEFB A&B C DD \n");
  }
  {
    FakeHost host;
    // kShell is set on purpose: run mode must ignore it both in the text and in the count, so the
    // three names still share one start.
    RunOn(host, s, {"A&B", "C", "DD"},
          {.write_mode = false,
           .out_file = {},
           .quoting = ScriptQuoting::kShell});
    ASSERT_EQ(host.children_started.size(), 1u);
    EXPECT_EQ(host.children_started[0].tail, "A&B C DD ");
  }
}

TEST(RunRebuildCommandsTest, RunMode) {
  FakeHost host;
  const RebuildSettings settings = Settings("MAKEFB", "-A", "-Q", 2, 127);
  EXPECT_EQ(RunOn(host, settings, {"N3", "N1", "N2"}, kRunMode),
            BatchOutcome::kOk);
  EXPECT_EQ(host.out, "Starting MAKEFB\nStarting MAKEFB\n");
  ASSERT_EQ(host.children_started.size(), 2u);
  EXPECT_EQ(host.children_started[0].program, "MAKEFB");
  // The tail is the command line after the program and its blank, trailing blank included. The
  // "Starting" lines show the program alone, without these arguments.
  EXPECT_EQ(host.children_started[0].tail, "-A N1 N2 -Q ");
  EXPECT_EQ(host.children_started[1].program, "MAKEFB");
  EXPECT_EQ(host.children_started[1].tail, "-A N3 -Q ");
}

TEST(RunRebuildCommandsTest, RunModeWithoutOptions) {
  FakeHost host;
  const RebuildSettings settings = Settings("/opt/bbs/makefb", "", "", 1, 127);
  EXPECT_EQ(RunOn(host, settings, {"A"}, kRunMode), BatchOutcome::kOk);
  ASSERT_EQ(host.children_started.size(), 1u);
  EXPECT_EQ(host.children_started[0].tail, "A ");
}

TEST(RunRebuildCommandsTest, FailingCommandsAreReportedAndTheRunGoesOn) {
  FakeHost host;
  // Four results are queued for five starts; the expected output shows no error for the fifth. The
  // first did not start and carries the system's reason, the second and third ended non-zero, and
  // the third adds text that the report shows in brackets.
  host.next_results = {{false, 0, "No such file or directory"},
                       {true, 3},
                       {true, 143, "", "Terminated"},
                       {true, 0}};
  const RebuildSettings settings = Settings("MAKEFB", "", "", 1, 127);
  // The last two commands succeed, yet the result must remain kRebuildFailed: a later success may
  // not hide an earlier failure.
  EXPECT_EQ(RunOn(host, settings, {"A", "B", "C", "D", "E"}, kRunMode),
            BatchOutcome::kRebuildFailed);
  EXPECT_EQ(host.out,
            "Starting MAKEFB\n"
            "Error: unable to start MAKEFB (No such file or directory)\n"
            "Starting MAKEFB\nError: MAKEFB ended with exit code 3\n"
            "Starting MAKEFB\n"
            "Error: MAKEFB ended with exit code 143 (Terminated)\n"
            "Starting MAKEFB\nStarting MAKEFB\n");
  // The start that failed is counted among the five as well, so this shows that no batch was
  // skipped after an error.
  ASSERT_EQ(host.children_started.size(), 5u);
  EXPECT_EQ(host.children_started[4].tail, "E ");
}

TEST(RunRebuildCommandsTest, RunModeWarnsAndStartsAnOversizedName) {
  FakeHost host;
  // "FB LONGNAME " is 12 characters, over the limit of 10, while "FB S " is 5. MaxAreas 3 would
  // let the names share a line, but an oversized name is started alone and S gets its own command.
  // The warning does not change the outcome.
  const RebuildSettings settings = Settings("FB", "", "", 3, 10);
  EXPECT_EQ(RunOn(host, settings, {"LONGNAME", "S"}, kRunMode),
            BatchOutcome::kOk);
  EXPECT_EQ(host.out,
            "Warning: area LONGNAME exceeds MaxLength\nStarting FB\n"
            "Starting FB\n");
  ASSERT_EQ(host.children_started.size(), 2u);
  EXPECT_EQ(host.children_started[0].tail, "LONGNAME ");
  EXPECT_EQ(host.children_started[1].tail, "S ");
}

}  // namespace
}  // namespace korvane
