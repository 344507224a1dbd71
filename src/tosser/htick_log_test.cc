/*
 * Pins down when a tosser name selects htick's log form and what a single line of that log is read
 * as. The lines sit in one table: a row gives the literal line, the kind expected and, for a moved
 * or put file, the directory and file name. One loop passes each row through ReadHtickLine and
 * compares the parts, then rebuilds the destination from them to show that they fit together.
 */
#include "tosser/htick_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// The name is matched whole and without trimming: one letter missing, one letter too many or a
// trailing blank makes it another tosser's name, and so does an empty one. Only the letter case is
// free.
TEST(IsHtickTosserNameTest, AnyCaseOfTheFiveLetters) {
  EXPECT_TRUE(IsHtickTosserName("HTICK"));
  EXPECT_TRUE(IsHtickTosserName("htick"));
  EXPECT_TRUE(IsHtickTosserName("hTicK"));
  EXPECT_FALSE(IsHtickTosserName("HTIC"));
  EXPECT_FALSE(IsHtickTosserName("HTICKS"));
  EXPECT_FALSE(IsHtickTosserName("HTICK "));
  EXPECT_FALSE(IsHtickTosserName(""));
}

// The directory and file name are compared for every row, not just for accepted files, so a line
// of another kind must come back with both of them empty.
struct Case {
  std::string what;
  std::string line;
  HtickLineKind kind;
  std::string directory;  // accepted files only
  std::string file_name;
};

constexpr HtickLineKind kOther = HtickLineKind::kOther;
constexpr HtickLineKind kEvent = HtickLineKind::kEvent;
constexpr HtickLineKind kAccepted = HtickLineKind::kAcceptedFile;

// Many rows differ from a plain moved file in one detail, so a failing row points at the rule that
// changed. The hard ones are names that contain " to ": for "Back to the roots.mp3", neither the
// first nor the last " to " divides source from destination. For "go to", a cut at the first one
// would leave "to /files/a/go to" as the destination.
TEST(ReadHtickLineTest, TellsTheLinesApart) {
  const std::vector<Case> cases = {
      {"moved, default LogDateFormat",
       "M 12:34:56  Moved /var/spool/in/nodediff.a47 to "
       "/var/max/files/nodes/nodediff.a47",
       kAccepted, "/var/max/files/nodes", "nodediff.a47"},
      {"put (the original kept)",
       "M 12:34:56  Put /var/spool/in/A.ZIP to /var/max/files/linux/A.ZIP",
       kAccepted, "/var/max/files/linux", "A.ZIP"},
      {"level 6 of older versions",
       "6 01:02:03  Moved /in/a.zip to /files/a/a.zip", kAccepted, "/files/a",
       "a.zip"},
      {"custom LogDateFormat with a date",
       "M 2023-10-25 12:34:56  Moved /in/a.zip to /files/a/a.zip", kAccepted,
       "/files/a", "a.zip"},
      {"custom LogDateFormat that starts with a letter",
       "M Oct 25 12:34:56 Moved /in/a.zip to /files/a/a.zip", kAccepted,
       "/files/a", "a.zip"},
      {"empty LogDateFormat", "M  Moved /in/a.zip to /files/a/a.zip", kAccepted,
       "/files/a", "a.zip"},
      {"file name with blanks",
       "M 12:34:56  Moved /in/My File 1.zip to /files/a/My File 1.zip",
       kAccepted, "/files/a", "My File 1.zip"},
      {"file name with \" to \" in it",
       "M 12:34:56  Moved /in/Back to the roots.mp3 to "
       "/files/music/Back to the roots.mp3",
       kAccepted, "/files/music", "Back to the roots.mp3"},
      {"file name ending in \" to\"",
       "M 12:34:56  Moved /in/go to to /files/a/go to", kAccepted, "/files/a",
       "go to"},
      {"trailing blanks removed",
       "M 12:34:56  Moved /in/a.zip to /files/a/a.zip   ", kAccepted,
       "/files/a", "a.zip"},
      {"DOS-form destination",
       "M 12:34:56  Moved C:\\IN\\A.ZIP to D:\\FILES\\NEWS\\A.ZIP", kAccepted,
       "D:\\FILES\\NEWS", "A.ZIP"},
      {"doubled separator before the file name",
       "M 12:34:56  Moved /in/a.zip to /files/a//a.zip", kAccepted, "/files/a/",
       "a.zip"},
      {"the first keyword counts",
       "M 12:34:56  Put /in/Moved x.zip to /files/a/Moved x.zip", kAccepted,
       "/files/a", "Moved x.zip"},
      {"any level but |", "+ 12:34:56  Moved /in/a.zip to /files/a/a.zip",
       kAccepted, "/files/a", "a.zip"},
      {"level |", "| 12:34:56  Moved /in/a.zip to /files/a/a.zip", kEvent, "",
       ""},
      {"quoted hatch",
       "M 12:34:56  Put \"/in/a.zip\" to \"/var/spool/pass/a.zip\"", kEvent, "",
       ""},
      {"no separator after \" to \"", "M 12:34:56  Moved a.zip to b.zip",
       kEvent, "", ""},
      {"no source", "M 12:34:56  Moved  to /files/a/a.zip", kEvent, "", ""},
      {"keyword without blank after it",
       "M 12:34:56  Moved/in/a.zip to /files/a/a.zip", kEvent, "", ""},
      {"keyword in lower case", "M 12:34:56  moved /in/a.zip to /files/a/a.zip",
       kEvent, "", ""},
      {"keyword right after the level", "M Moved /in/a.zip to /files/a/a.zip",
       kOther, "", ""},
      {"no blank after the level",
       "M12:34:56  Moved /in/a.zip to /files/a/a.zip", kOther, "", ""},
      {"start of a run", "1 12:34:50  Start", kEvent, "", ""},
      {"end of a run", "1 12:35:10  End", kEvent, "", ""},
      {"other event", "5 12:34:55  Tic file /in/0001.tic processed", kEvent, "",
       ""},
      {"header", "----------  Wed 25 Oct 2023, htick/lnx 1.9 2023-10-25",
       kOther, "", ""},
      {"older header", "----------  Wed 25 Oct 23, htick/lnx 1.4", kOther, "",
       ""},
      {"empty line", "", kOther, "", ""},
      {"one character", "M", kOther, "", ""},
      {"level and blank only", "M ", kOther, "", ""},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since the expectations below are the same lines for all
    // rows.
    SCOPED_TRACE(c.what);
    const HtickLine l = ReadHtickLine(c.line);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.directory, c.directory);
    EXPECT_EQ(l.file_name, c.file_name);
    if (l.kind == kAccepted) {
      // The table holds no separator, so it is taken from the line: the character before the last
      // occurrence of the file name, as the name usually stands in the source too. For the doubled
      // separator, "/files/a/" + "/" + "a.zip" gives "/files/a//a.zip". The row with trailing
      // blanks also shows that dest ends with the file name.
      EXPECT_EQ(l.dest, c.directory + c.line[c.line.rfind(c.file_name) - 1] +
                            c.file_name);
    }
  }
}

}  // namespace
}  // namespace korvane
