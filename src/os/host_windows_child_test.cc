// The Windows host's child programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "os/host_windows_test_fixture.h"

namespace korvane {
namespace {

using ::testing::ElementsAreArray;

// Each word reaches the child as it was, through the run-time's parser.
TEST_F(WindowsHostTest, ChildReceivesEveryWordAsItWas) {
  WindowsHost host;
  const std::vector<std::string> words = {
      "plain",    "\"quoted\"", "back\\slash", "trail\\",   "trail\\\\",
      "a\\\"b",   "tab\there",  "%PATH%",      "A&echo X",  "^|<>",
      "x\\\\\"y", "\"",         "\\",          "semi;colon"};
  std::string tail;
  for (const std::string& w : words) {
    tail += w;
    tail += ' ';
  }
  // Words with blanks cannot be: the text is split at blanks.
  const ChildResult r =
      host.StartChild(ARGV_RECORDER, "--write-args args.bin " + tail);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> expected;
  for (const std::string& w : words) {
    if (w == "A&echo X") {
      expected.emplace_back("A&echo");
      expected.emplace_back("X");
    } else {
      expected.push_back(w);
    }
  }
  EXPECT_THAT(Recorded("args.bin"), ElementsAreArray(expected));
}

TEST(QuoteCommandLineTest, QuotesWhatTheParserWouldSplitOrEat) {
  EXPECT_EQ(QuoteCommandLine(L"C:\\Bbs\\makefb.exe", {L"A", L"B"}),
            L"C:\\Bbs\\makefb.exe A B");
  EXPECT_EQ(QuoteCommandLine(L"C:\\Program Files\\fb.exe", {L"a\tb"}),
            L"\"C:\\Program Files\\fb.exe\" \"a\tb\"");
  EXPECT_EQ(QuoteCommandLine(L"fb", {L"\"x\""}), L"fb \"\\\"x\\\"\"");
  EXPECT_EQ(QuoteCommandLine(L"fb", {L"a\\b"}), L"fb a\\b");
  EXPECT_EQ(QuoteCommandLine(L"fb", {L"a\\\"b"}), L"fb \"a\\\\\\\"b\"");
  EXPECT_EQ(QuoteCommandLine(L"fb", {L"\t\\"}), L"fb \"\t\\\\\"");
}

TEST_F(WindowsHostTest, ExitCodesAreSigned32BitNumbers) {
  WindowsHost host;
  for (const int code : {0, 1, 7, 255, 256, 70000, -1073741819}) {
    SCOPED_TRACE(code);
    const ChildResult r =
        host.StartChild(ARGV_RECORDER, "--exit " + std::to_string(code));
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, code);
  }
}

TEST_F(WindowsHostTest, ProgramsAreFoundAlongPathOnlyWithExeAdded) {
  WindowsHost host;
  fs::create_directory(dir_ / "bin");
  fs::copy_file(ARGV_RECORDER, dir_ / "bin" / "rebuild.exe");
  fs::copy_file(ARGV_RECORDER, dir_ / "here.exe");
  const ScopedEnv path("PATH", dir_text_ + "nowhere;;\"" + dir_text_ + "bin\"");
  // A bare name: along PATH, as given or with .exe; never the current
  // directory.
  EXPECT_TRUE(host.StartChild("rebuild", "--exit 3").started);
  EXPECT_EQ(host.StartChild("REBUILD.EXE", "--exit 3").exit_code, 3);
  EXPECT_FALSE(host.StartChild("here", "--exit 3").started);
  EXPECT_FALSE(host.StartChild("here.exe", "--exit 3").started);
  // A name with a folder or a drive is that file, .exe added when it has
  // no extension.
  EXPECT_EQ(host.StartChild(".\\here", "--exit 4").exit_code, 4);
  EXPECT_EQ(host.StartChild("bin/rebuild", "--exit 5").exit_code, 5);
  EXPECT_EQ(host.StartChild(dir_text_ + "here.exe", "--exit 6").exit_code, 6);
  const ChildResult missing = host.StartChild(dir_text_ + "missing", "");
  EXPECT_FALSE(missing.started);
  // The system's words, without their full stop.
  EXPECT_FALSE(missing.reason.empty());
  EXPECT_NE(missing.reason.back(), '.');
  EXPECT_FALSE(host.StartChild("", "x").started);
}

TEST_F(WindowsHostTest, BatchFilesAreRefused) {
  WindowsHost host;
  Put("rebuild.bat", "@echo off\r\necho ran > ran.txt\r\n");
  Put("rebuild.cmd", "@echo off\r\necho ran > ran.txt\r\n");
  const ScopedEnv path("PATH", dir_text_);
  for (const char* program :
       {"rebuild.bat", "REBUILD.CMD", ".\\rebuild.bat", "C:\\x\\y.Bat"}) {
    SCOPED_TRACE(program);
    const ChildResult r = host.StartChild(program, "NEWS");
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.reason,
              "a batch file: name the program, or cmd.exe and its options, in "
              "Command");
  }
  // Nor is a batch file found for a bare name.
  EXPECT_FALSE(host.StartChild("rebuild", "NEWS").started);
  EXPECT_FALSE(fs::exists(dir_ / "ran.txt"));
}

}  // namespace
}  // namespace korvane
