/*
 * Checks how IniFile turns the bytes of a file into stored lines, and what loading, reloading and
 * clearing do to the store, the selection and the reload count. Files live in a fake host whose
 * out string collects messages, so a test can tell a silent result from a reported one. The
 * constructor loads a named file itself; a later LoadFile replaces what was stored.
 */
#include "inifile/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/fake_host.h"

namespace korvane {
namespace {

std::vector<std::string> Lines(IniFile& ini) {
  std::vector<std::string> lines;
  for (std::int16_t i = 0; i < ini.Count(); ++i) {
    lines.push_back(ini.LineAt(i));
  }
  return lines;
}

std::vector<std::string> LoadBytes(const std::string& bytes) {
  FakeHost host;
  host.AddFile("/work/k.ini", bytes);
  IniFile ini(host, "/work/k.ini");
  EXPECT_EQ(host.out, "");
  return Lines(ini);
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(IniFileLineRulesTest, BytesToLines) {
  // 501 characters is the longest line kept; the next one is consumed, and lost unless it ends the
  // line. So 501 + 1 + 98 characters come back as lines of 501 and 98.
  const std::string a501(501, 'a');
  const std::string b98(98, 'b');
  // After CR a run of LF is skipped as its partner, and after LF a CR is skipped; NUL has no
  // partner. So a CR LF LF LF b gives two lines, but a LF LF b gives three. Strings holding NUL
  // need an explicit length, and literals are split after \x1a because a following hex digit would
  // join the escape.
  const std::vector<LineCase> cases = {
      {"empty file", "", {}},
      {"last line without end", "a=1\r\nb=2", {"a=1", "b=2"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"LF CR is one end", "a\n\rb\n\r", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"CR CR leaves an empty line", "a\r\rb", {"a", "", "b"}},
      {"LF LF leaves an empty line", "a\n\nb", {"a", "", "b"}},
      {"CR LF CR LF leaves an empty line", "a\r\n\r\nb", {"a", "", "b"}},
      {"partner skipped repeatedly", "a\r\n\n\nb", {"a", "b"}},
      {"leading empty line", "\r\nb", {"", "b"}},
      {"NUL ends a line", std::string("a\0b\r\n", 5), {"a", "b"}},
      {"NUL then LF", std::string("a\0\nb", 4), {"a", "", "b"}},
      {"Ctrl-Z at the start of a line ends the file",
       "a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"Ctrl-Z after LF ends the file",
       "a\n\x1a"
       "b",
       {"a"}},
      {"Ctrl-Z first in the file",
       "\x1a"
       "a",
       {}},
      {"Ctrl-Z inside a line stays",
       "a\x1a"
       "b\r\nc",
       {"a\x1a"
        "b",
        "c"}},
      {"tabs and blanks kept", " \tk = v \t\r\n", {" \tk = v \t"}},
      {"600 characters lose the 502nd", a501 + "X" + b98, {a501, b98}},
      {"501 then CR LF", a501 + "\r\nc", {a501, "c"}},
      {"501 then LF", a501 + "\nc", {a501, "c"}},
      {"501 at the end", a501, {a501}},
      {"502nd is CR, LF completes it", a501 + "\r\n", {a501}},
      {"502nd is LF, CR after it is skipped", a501 + "\n\rc", {a501, "c"}},
      // The CR after the lost character is taken as a partner, so the LF
      // then ends an empty line.
      {"502nd is an ordinary character", a501 + "Z\r\nc", {a501, "", "c"}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(LoadBytes(c.bytes), c.lines) << c.name;
  }
}

TEST(IniFileLineRulesTest, LfAndCrLfFilesGiveTheSameLines) {
  EXPECT_EQ(LoadBytes("[Main]\na=1\n\nb=2\n"),
            LoadBytes("[Main]\r\na=1\r\n\r\nb=2\r\n"));
}

TEST(IniFileLineRulesTest, BinaryBytesNeverBreakTheReader) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) {
    // 7919 is odd, so any 256 neighbouring bytes take every value once. The first byte is NUL,
    // which ends an empty first line, so the result cannot be empty.
    bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
  }
  const std::vector<std::string> lines = LoadBytes(bytes);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), kMaxOptionLineLength);
  }
}

TEST(IniFileLoadTest, MissingFileCountsTheLoadAndLeavesTheStoreEmpty) {
  FakeHost host;
  host.AddFile("/work/k.ini", "a=1\r\n");
  IniFile ini(host, "/work/k.ini");
  EXPECT_EQ(ini.Count(), 1);
  EXPECT_EQ(ini.ReloadCount(), 1);
  host.RemoveFile("/work/k.ini");
  ini.LoadFile();
  EXPECT_EQ(ini.Count(), 0);
  // The failed load still counts and still empties the store; the first count came from the
  // constructor.
  EXPECT_EQ(ini.ReloadCount(), 2);
  EXPECT_EQ(host.out, "");
}

TEST(IniFileLoadTest, EmptyNameLoadsNothingUntilLoadFile) {
  FakeHost host;
  IniFile ini(host, "");
  EXPECT_EQ(ini.ReloadCount(), 0);
  ini.AddLine("a=1");
  ini.LoadFile();
  EXPECT_EQ(ini.ReloadCount(), 1);
  // The added line is gone: LoadFile clears the store even though there is no file to read.
  EXPECT_EQ(ini.Count(), 0);
}

TEST(IniFileLoadTest, DirectoryCannotBeLoaded) {
  FakeHost host;
  host.AddFile("/work/k.ini", "a=1\r\n");
  IniFile ini(host, "/work/");
  EXPECT_EQ(ini.Count(), 0);
  EXPECT_EQ(host.out, "");
}

TEST(IniFileLoadTest, ReloadReplacesLinesAndSelectsTheWholeStore) {
  FakeHost host;
  host.AddFile("/work/k.ini", "[Main]\r\na=1\r\n[Other]\r\nb=2\r\n");
  IniFile ini(host, "/work/k.ini");
  ini.SelectSection("Other");
  EXPECT_EQ(ini.SectionFirst(), 3);
  host.AddFile("/work/k.ini", "x=1\r\n");
  ini.LoadFile();
  EXPECT_EQ(Lines(ini), std::vector<std::string>{"x=1"});
  // Keeping the old start 3 would point past the single line now stored.
  EXPECT_EQ(ini.SectionFirst(), 0);
  EXPECT_EQ(ini.SectionEnd(), 1);
  EXPECT_EQ(ini.SubsectionFirst(), 0);
  EXPECT_EQ(ini.SubsectionEnd(), 1);
}

TEST(IniFileLoadTest, ReloadCountWrapsAt16Bits) {
  FakeHost host;
  IniFile ini(host, "");
  for (int i = 0; i < 65536; ++i) {
    ini.LoadFile();
  }
  // The count started at 0, because the constructor does not load an empty name; load 65536 takes
  // it from 65535 back to 0.
  EXPECT_EQ(ini.ReloadCount(), 0);
  ini.LoadFile();
  EXPECT_EQ(ini.ReloadCount(), 1);
}

TEST(IniFileLoadTest, ClearLinesSelectsTheEmptyStore) {
  FakeHost host;
  host.AddFile("/work/k.ini", "[Main]\r\na=1\r\n");
  IniFile ini(host, "/work/k.ini");
  ini.SelectSection("Main");
  ini.ClearLines();
  EXPECT_EQ(ini.Count(), 0);
  EXPECT_EQ(ini.SectionFirst(), 0);
  EXPECT_EQ(ini.SectionEnd(), 0);
  EXPECT_EQ(ini.SubsectionFirst(), 0);
  EXPECT_EQ(ini.SubsectionEnd(), 0);
  EXPECT_EQ(ini.ReloadCount(), 1);
}

TEST(OptionCollectionTest, IndexOutOfRangeIsReportedAndGivesEmptyText) {
  FakeHost host;
  IniFile ini(host, "");
  ini.AddLine("a");
  ini.AddLine("");
  EXPECT_EQ(ini.LineAt(0), "a");
  // An empty entry and a bad index give the same text; only the message in out tells them apart.
  EXPECT_EQ(ini.LineAt(1), "");
  EXPECT_EQ(host.out, "");
  EXPECT_EQ(ini.LineAt(2), "");
  EXPECT_EQ(ini.LineAt(-7), "");
  EXPECT_EQ(host.out,
            "Option Collection Error: Index out of range info:2\n"
            "Option Collection Error: Index out of range info:-7\n");
}

TEST(OptionCollectionTest, LinesBeyond16380AreDroppedWithAnErrorEach) {
  std::string bytes;
  for (int i = 0; i < 16382; ++i) {
    bytes += "k" + std::to_string(i) + "=v\r\n";
  }
  FakeHost host;
  host.AddFile("/work/k.ini", bytes);
  IniFile ini(host, "/work/k.ini");
  EXPECT_EQ(ini.Count(), 16380);
  EXPECT_EQ(ini.LineAt(16379), "k16379=v");
  // k16380 and k16381 do not fit. Each reports the number of entries held, not its own number, so
  // both messages are the same.
  EXPECT_EQ(host.out,
            "Option Collection Error: Collection Overflow info:16380\n"
            "Option Collection Error: Collection Overflow info:16380\n");
  EXPECT_EQ(ini.SectionEnd(), 16380);
  EXPECT_EQ(ini.GetValue("k16379", 255), "v");
}

}  // namespace
}  // namespace korvane
