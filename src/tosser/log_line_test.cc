/*
 * Checks how a log line is split by column and what it is then decided to be. Literal lines go
 * straight into SplitLogLine and DecideLogLine, with no file or reader between, so a failure here
 * points at the line rules themselves. DecideLogLine takes its dates, times and accepted-file
 * texts from SplitLogLine's fields, except for htick's own lines, so a wrong column in the first
 * tests tends to show in the decision table too. Each test stands alone and shares no state.
 */
#include "tosser/log_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// ---------------------------------------------------------------------------
// SplitLogLine

TEST(SplitLogLineTest, TakesTheFieldsByColumn) {
  const TosserLogLine l =
      SplitLogLine("! 19 Dec 04:12:33 MAX    ACCEPTING A.ZIP D:\\X\\  ");
  EXPECT_FALSE(l.empty);
  EXPECT_EQ(l.flag, '!');
  EXPECT_EQ(l.date, "19 Dec");
  EXPECT_EQ(l.time, "04:12:33");
  // The tag keeps its blank, as it is compared over all four columns with a name filled up with
  // blanks.
  EXPECT_EQ(l.tag, "MAX ");
  // The text starts at offset 23, where two blanks still stand before the word; those and the
  // trailing ones are trimmed. The last backslash stays: dropping it is left to the directory step
  // of DecideLogLine.
  EXPECT_EQ(l.text, "ACCEPTING A.ZIP D:\\X\\");
}

TEST(SplitLogLineTest, ShortLinesGiveWhatTheyReach) {
  struct Case {
    std::string line;
    std::string date, time, tag, text;
  };
  // Each line ends inside or just after a field. With 13 characters the time, from offset 9, gets
  // the 4 that are left, "04:1". With 23 the tag is full but the text, from offset 23, is still
  // empty; one more character gives "x".
  const std::vector<Case> cases = {
      {"!", "", "", "", ""},
      {"! 19 D", "19 D", "", "", ""},
      {"! 19 Dec 04:1", "19 Dec", "04:1", "", ""},
      {"! 19 Dec 04:12:33 KV", "19 Dec", "04:12:33", "KV", ""},
      {"! 19 Dec 04:12:33 KVR", "19 Dec", "04:12:33", "KVR", ""},
      {"! 19 Dec 04:12:33 KVR  ", "19 Dec", "04:12:33", "KVR ", ""},
      {"! 19 Dec 04:12:33 KVR  x", "19 Dec", "04:12:33", "KVR ", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const TosserLogLine l = SplitLogLine(c.line);
    EXPECT_FALSE(l.empty);
    EXPECT_EQ(l.flag, '!');
    EXPECT_EQ(l.date, c.date);
    EXPECT_EQ(l.time, c.time);
    EXPECT_EQ(l.tag, c.tag);
    EXPECT_EQ(l.text, c.text);
  }
}

TEST(SplitLogLineTest, EmptyLineHasNoFields) {
  const TosserLogLine l = SplitLogLine("");
  // An empty line must return before the flag is read, as it has no first character.
  EXPECT_TRUE(l.empty);
  EXPECT_EQ(l.flag, 0);
  EXPECT_TRUE(l.text.empty());
}

// ---------------------------------------------------------------------------
// DecideLogLine: the decision itself, on literal lines.

struct DecideCase {
  const char* what;
  const char* tosser;
  std::string line;
  LogLineKind kind;
  bool tosser_line;
  // Of a completion entry: date and time; of an accepted file: the file
  // name, the directory and the separator joining them.
  std::string first, second;
  // Left out in the rows for logs with tag columns: there the decision keeps its default, even for
  // a directory written with slashes.
  char separator = '\\';
};

TEST(DecideLogLineTest, TellsWhatEachLineIs) {
  // Five characters over the limit of 20. The directory is searched from the end of the text, so
  // cutting the name does not shift it.
  const std::string long_name(25, 'N');
  // In "ACCEPTING X" the name is the word after offset 9, and the backward search for a blank
  // stops at offset 10, so both give X. The line ending in "KV" has 20 characters, one fewer than
  // an entry's tag needs.
  const std::vector<DecideCase> cases = {
      {"accepted file", "SEAL",
       "! 19 Dec 04:12:33 SEAL ACCEPTING A.ZIP D:\\FILES\\NEWS\\",
       LogLineKind::kAcceptedFile, true, "A.ZIP", "D:\\FILES\\NEWS"},
      {"any letter case, blanks around the text", "SEAL",
       "! 19 Dec 04:12:33 SEAL   accepting  a.zip   /srv/x//  ",
       LogLineKind::kAcceptedFile, true, "a.zip", "/srv/x/"},
      {"file name cut to 20", "SEAL",
       "! 19 Dec 04:12:33 SEAL ACCEPTING " + long_name + " D:\\X",
       LogLineKind::kAcceptedFile, true, std::string(20, 'N'), "D:\\X"},
      {"one word is name and directory", "SEAL",
       "! 19 Dec 04:12:33 SEAL ACCEPTING X", LogLineKind::kAcceptedFile, true,
       "X", "X"},
      {"three-letter tag, one blank after it", "MAX",
       "! 19 Dec 04:12:33 MAX  ACCEPTING A.ZIP D:\\X",
       LogLineKind::kAcceptedFile, true, "A.ZIP", "D:\\X"},
      {"flag | is no accepted file", "SEAL",
       "| 19 Dec 04:12:33 SEAL ACCEPTING A.ZIP D:\\X", LogLineKind::kOther,
       true, "", ""},
      {"another event of the tosser", "SEAL",
       "! 19 Dec 04:12:33 SEAL Tossing A.ZIP", LogLineKind::kOther, true, "",
       ""},
      {"another writer", "SEAL", "! 19 Dec 04:12:33 MAX  ACCEPTING A.ZIP D:\\X",
       LogLineKind::kOther, false, "", ""},
      {"a name longer than the tag never matches", "SEALS",
       "! 19 Dec 04:12:33 SEAL ACCEPTING A.ZIP D:\\X", LogLineKind::kOther,
       false, "", ""},
      {"completion entry", "SEAL",
       ": 05 Mar 09:03:07 KVR  Korvane : 12 areas processed",
       LogLineKind::kCompletionEntry, false, "05 Mar", "09:03:07"},
      {"completion entry where the line ends", "SEAL", ": 05 Mar 09:03:07 KVR",
       LogLineKind::kCompletionEntry, false, "05 Mar", "09:03:07"},
      {"KVR and a fourth letter is no entry", "SEAL",
       ": 05 Mar 09:03:07 KVRX Korvane", LogLineKind::kOther, false, "", ""},
      {"too short for a tag", "SEAL", "! 19 Dec 04:12:33 KV",
       LogLineKind::kOther, false, "", ""},
      // htick's own line, which tells its log, is its header.
      {"htick moved file", "HTICK",
       "M 12:34:56  Moved /in/a.zip to /files/a/a.zip",
       LogLineKind::kAcceptedFile, false, "a.zip", "/files/a", '/'},
      {"htick header", "HTICK",
       "----------  Sat 19 Dec 2026, htick/lnx 1.9.0-cur 2023-10-25",
       LogLineKind::kOther, true, "", ""},
      {"a row of dashes is no header", "HTICK", "----------  19 Dec 2026",
       LogLineKind::kOther, false, "", ""},
      {"completion entry in htick's log", "htick",
       ": 05 Mar 09:03:07 KVR  Korvane : 12 areas processed",
       LogLineKind::kCompletionEntry, false, "05 Mar", "09:03:07"},
  };
  for (const DecideCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.line);
    // The rules may be a temporary, since the decision's views point into c.line, which the table
    // keeps alive.
    const LogLineDecision d = DecideLogLine(c.line, LogRules(c.tosser));
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.tosser_line, c.tosser_line);
    if (c.kind == LogLineKind::kCompletionEntry) {
      EXPECT_EQ(d.date, c.first);
      EXPECT_EQ(d.time, c.second);
    } else {
      // Rows of kind kOther come here too, and their empty strings check that no name or directory
      // was set.
      EXPECT_EQ(d.file_name, c.first);
      EXPECT_EQ(d.directory, c.second);
    }
    if (c.kind == LogLineKind::kAcceptedFile) {
      EXPECT_EQ(d.separator, c.separator);
    }
  }
}

}  // namespace
}  // namespace korvane
