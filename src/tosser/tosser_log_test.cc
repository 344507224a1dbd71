#include "tosser/tosser_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "os/fake_host.h"
#include "text/string_util.h"
#include "tosser/area_file_writer_test_util.h"
#include "tosser/completion_entry.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The areas of the board the scans run against (a Maximus 3.x FArea.Dat).
const std::vector<test::FAreaDatArea>& BoardAreas() {
  static const std::vector<test::FAreaDatArea> areas = {
      {"NEWS", "D:\\FILES\\NEWS\\"},
      {"UTILS", "D:\\FILES\\UTILS"},
      {"LINUX", "/srv/files/linux/"},
      {"HERE", "/work/X"},
  };
  return areas;
}

// A board: the log, the area file, the lookup and the work list.
class Board {
 public:
  explicit Board(bool debug_trace = false)
      : lookup_(host_, debug_trace), list_(false) {
    host_.AddFile("/work/FAREA.DAT", test::FAreaDatFile(BoardAreas()));
    host_.now_ = DateTime{2026, 3, 5, 4, 9, 3, 7, 0};
  }

  TosserScanResult Scan(const std::string& log, const std::string& tosser) {
    host_.AddFile("/work/TOSS.LOG", log);
    return ScanTosserLog(host_, lookup_, list_, "FAREA.DAT", "TOSS.LOG",
                         tosser);
  }

  FakeHost host_;
  AreaLookup lookup_;
  AreaList list_;
};

// "! 19 Dec 04:12:33 " followed by the tag columns and the text.
std::string Line(char flag, const std::string& tag4, const std::string& text) {
  std::string line(1, flag);
  line += " 19 Dec 04:12:33 " + tag4 + " " + text;
  return line;
}

// ---------------------------------------------------------------------------
// SplitLogLine

TEST(SplitLogLineTest, TakesTheFieldsByColumn) {
  const TosserLogLine l =
      SplitLogLine("! 19 Dec 04:12:33 MAX    ACCEPTING A.ZIP D:\\X\\  ");
  EXPECT_FALSE(l.empty);
  EXPECT_EQ(l.flag, '!');
  EXPECT_EQ(l.date, "19 Dec");
  EXPECT_EQ(l.time, "04:12:33");
  EXPECT_EQ(l.tag, "MAX ");
  EXPECT_EQ(l.text, "ACCEPTING A.ZIP D:\\X\\");
}

TEST(SplitLogLineTest, ShortLinesGiveWhatTheyReach) {
  struct Case {
    std::string line;
    std::string date, time, tag, text;
  };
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
  EXPECT_TRUE(l.empty);
  EXPECT_EQ(l.flag, 0);
  EXPECT_TRUE(l.text.empty());
}

// ---------------------------------------------------------------------------
// What one log line contributes.

struct LineCase {
  LineCase(std::string what_in, std::string tosser_in, std::string line_in,
           std::vector<std::string> areas_in, std::string out_in = {})
      : what(std::move(what_in)),
        tosser(std::move(tosser_in)),
        line(std::move(line_in)),
        areas(std::move(areas_in)),
        out(std::move(out_in)) {}

  std::string what;
  std::string tosser;
  std::string line;
  std::vector<std::string> areas;
  std::string out;  // what the pass prints
};

// What the pass prints when not one line carries the tosser's tag.
std::string NoLine(const std::string& tosser) {
  return "Warning: tosser " + tosser + " wrote no line in TOSS.LOG\n";
}

TEST(ScanTosserLogTest, EachLineContributes) {
  const std::vector<LineCase> cases = {
      {"plain",
       "SEAL",
       Line('!', "SEAL", "ACCEPTING NEWS.ZIP D:\\FILES\\NEWS\\"),
       {"NEWS"}},
      {"flag +",
       "SEAL",
       Line('+', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {"NEWS"}},
      {"flag #",
       "SEAL",
       Line('#', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {"NEWS"}},
      {"flag :",
       "SEAL",
       Line(':', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {"NEWS"}},
      {"flag =",
       "SEAL",
       Line('=', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {"NEWS"}},
      {"flag *",
       "SEAL",
       Line('*', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {"NEWS"}},
      {"flag blank",
       "SEAL",
       Line(' ', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {"NEWS"}},
      {"flag |",
       "SEAL",
       Line('|', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {}},
      {"| in column 24 is text",
       "SEAL",
       Line('!', "SEAL", "|ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {}},
      {"| inside the text",
       "SEAL",
       Line('!', "SEAL", "ACCEPTING A.ZIP | D:\\FILES\\NEWS"),
       {"NEWS"}},
      {"lower case word",
       "SEAL",
       Line('!', "SEAL", "accepting a.zip d:\\files\\news\\"),
       {"NEWS"}},
      {"mixed case word",
       "SEAL",
       Line('!', "SEAL", "AccePting A.ZIP D:\\FILES\\UTILS\\"),
       {"UTILS"}},
      {"no blank after the word",
       "SEAL",
       Line('!', "SEAL", "ACCEPTINGA.ZIP D:\\FILES\\NEWS"),
       {}},
      {"word alone", "SEAL", Line('!', "SEAL", "ACCEPTING"), {}},
      {"other event",
       "SEAL",
       Line('!', "SEAL", "Sending A.ZIP D:\\FILES\\NEWS"),
       {}},
      {"extra leading blanks",
       "SEAL",
       Line('!', "SEAL", "    ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {"NEWS"}},
      {"blanks between the words",
       "SEAL",
       Line('!', "SEAL",
            "ACCEPTING    A.ZIP   from 2:2/2 to   D:\\FILES\\NEWS  "),
       {"NEWS"}},
      {"other tosser",
       "SEAL",
       Line('!', "MAX ", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {},
       NoLine("SEAL")},
      {"three-letter tag",
       "MAX",
       Line('!', "MAX ", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {"NEWS"}},
      {"three letters do not match four",
       "SEA",
       Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {},
       NoLine("SEA")},
      {"name longer than the tag",
       "SEALS",
       Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {},
       NoLine("SEALS")},
      {"tag case matters",
       "SEAL",
       Line('!', "seal", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {},
       NoLine("SEAL")},
      {"tag shifted one column",
       "SEAL",
       "! 19 Dec 04:12:33  SEAL ACCEPTING A.ZIP D:\\FILES\\NEWS",
       {},
       NoLine("SEAL")},
      {"slash separator",
       "SEAL",
       Line('!', "SEAL", "ACCEPTING A.ZIP D:/FILES/UTILS/"),
       {"UTILS"}},
      {"host-form directory",
       "SEAL",
       Line('!', "SEAL", "ACCEPTING a.tgz /srv/files/linux/"),
       {"LINUX"}},
      {"host-form directory, no separator",
       "SEAL",
       Line('!', "SEAL", "ACCEPTING a.tgz /srv/files/linux"),
       {"LINUX"}},
      {"one word is name and directory",
       "SEAL",
       Line('!', "SEAL", "ACCEPTING X"),
       {"HERE"}},
      {"directory no area claims",
       "SEAL",
       Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\UPLOAD\\"),
       {},
       "Warning: no file area for D:\\FILES\\UPLOAD\n"},
      // The file name keeps 20 characters, so the rest of this word never
      // reaches the lookup.
      {"long file name",
       "SEAL",
       Line('!', "SEAL",
            "ACCEPTING 12345678901234567890\\..\\..\\UTILS\\F D:\\FILES\\NEWS"),
       {"NEWS"}},
      {"empty line", "SEAL", "", {}, NoLine("SEAL")},
      {"short line", "SEAL", "! 19 Dec 04:12", {}, NoLine("SEAL")},
      {"tag only", "SEAL", "! 19 Dec 04:12:33 SEAL", {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.line);
    Board b;
    const TosserScanResult r = b.Scan(c.line + "\r\n", c.tosser);
    EXPECT_THAT(b.list_.Names(), ElementsAreArray(c.areas));
    EXPECT_EQ(b.host_.out_, c.out);
    EXPECT_FALSE(r.area_file_missing);
    EXPECT_FALSE(r.area_file_damaged);
  }
}

TEST(ScanTosserLogTest, ReadsEveryKindOfLineEndAndCtrlZEndsOnlyALine) {
  Board b;
  const std::string log =
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UTILS") + "\n" + "\n\r\n" +
      Line('!', "SEAL", "ACCEPTING C.TGZ /srv/files/linux") + "\r" +
      Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NEWS") + "\x1a" +
      Line('!', "SEAL", "ACCEPTING E.ZIP D:\\FILES\\UTILS") + "\r\n\x1a\x1a";
  const TosserScanResult r = b.Scan(log, "SEAL");
  EXPECT_THAT(b.list_.Names(),
              ElementsAre("LINUX", "NEWS", "NEWS", "UTILS", "UTILS"));
  EXPECT_EQ(r.accepted_files, 5);
  EXPECT_EQ(r.tosser_lines, 5);
}

// Ctrl-Z in the log: only the marks at its very end end the input; any
// other ends the line it is in. Where a later look at the log starts again
// is the end of the last line, or the start of a last line without a line
// end.
TEST(ScanTosserLogTest, CtrlZEndsALineUnlessOnlyMarksFollow) {
  const std::string a = Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS");
  const std::string u = Line('!', "SEAL", "ACCEPTING U.ZIP D:\\FILES\\UTILS");
  const std::string entry = ": 19 Dec 04:12:33 KVR  Korvane : 1 areas";
  struct Case {
    std::string what;
    std::string log;
    std::vector<std::string> areas;
    std::uint64_t resume;
  };
  const std::uint64_t al = a.size();
  const std::vector<Case> cases = {
      {"mark after a line end", a + "\r\n\x1a", {"NEWS"}, al + 2},
      {"mark ends an open last line", a + "\x1a", {"NEWS"}, 0},
      {"marks ends an open last line", a + "\x1a\x1a\x1a", {"NEWS"}, 0},
      {"a tosser appended after a DOS end mark",
       a + "\r\n\x1a" + u + "\r\n",
       {"NEWS", "UTILS"},
       al + 3 + u.size() + 2},
      {"mark between two lines", a + "\x1a" + u, {"NEWS", "UTILS"}, al + 1},
      {"marks then a line end", a + "\x1a\x1a\r\n", {"NEWS"}, al + 4},
      {"mark far back hides nothing",
       a + "\r\n\x1a" + std::string(300, 'x') + "\r\n" + u + "\r\n",
       {"NEWS", "UTILS"},
       al + 3 + 302 + u.size() + 2},
      {"entry after a mark counts", a + "\x1a" + entry + "\r\n" + u,
       {"UTILS"},
       al + 1 + entry.size() + 2},
      {"only marks", "\x1a\x1a", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    const TosserScanResult r = b.Scan(c.log, "SEAL");
    EXPECT_THAT(b.list_.Names(), ElementsAreArray(c.areas));
    EXPECT_EQ(r.scanned_size, c.log.size());
    EXPECT_EQ(r.resume_offset, c.resume);
  }
}

TEST(ScanTosserLogTest, CountsTheTossersLinesAndItsAcceptedFiles) {
  Board b;
  const TosserScanResult r = b.Scan(
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\NOWHERE") + "\r\n" +
          Line('|', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\NEWS") + "\r\n" +
          Line('+', "SEAL", "Begin") + "\r\n" +
          Line('!', "MAX ", "ACCEPTING C.ZIP D:\\FILES\\NEWS") + "\r\n" +
          ": 19 Dec 04:12:33 KVR  Korvane : 1 areas\r\n" +
          Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NEWS") + "\r\n",
      "SEAL");
  EXPECT_EQ(r.tosser_lines, 4);
  EXPECT_EQ(r.accepted_files, 1);  // since the completion entry
}

// What the pass counts and keeps since the last completion entry: the
// tosser's accepted files with the road of each to its area, and each
// unclaimed directory once; the tosser's lines count over the whole log.
TEST(ScanTosserLogTest, CountsAndRoadsSinceTheLastCompletionEntry) {
  Board b;
  const std::string log =
      Line('!', "SEAL", "ACCEPTING OLD.ZIP D:\\FILES\\UPLOAD") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING OLD.ZIP D:\\FILES\\NOWHERE") + "\r\n" +
      ": 19 Dec 04:12:33 KVR  Korvane : 1 areas processed\r\n" +
      Line('+', "SEAL", "Begin") + "\r\n" +
      Line('|', "SEAL", "ACCEPTING DUPE.ZIP D:\\FILES\\NEWS") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS\\") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING B.ZIP d:\\files\\nowhere\\") + "\r\n" +
      Line('!', "MAX ", "ACCEPTING C.ZIP D:\\FILES\\ELSEWHERE") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NOWHERE") + "\r\n";
  b.host_.AddFile("/work/TOSS.LOG", log);
  const TosserScanResult r = ScanTosserLog(b.host_, b.lookup_, b.list_,
                                           "FAREA.DAT", "TOSS.LOG", "SEAL",
                                           /*keep_routes=*/true);
  EXPECT_EQ(r.tosser_lines, 7);
  EXPECT_EQ(r.accepted_files, 3);
  EXPECT_THAT(r.routes, ElementsAre("D:\\FILES\\NEWS\\A.ZIP -> NEWS",
                                    "d:\\files\\nowhere\\B.ZIP -> no area",
                                    "D:\\FILES\\NOWHERE\\D.ZIP -> no area"));
  EXPECT_EQ(b.host_.out_,
            "Encountered Korvane Scan at 19 Dec 04:12:33\n"
            "Warning: no file area for d:\\files\\nowhere\n");
  EXPECT_FALSE(r.log_missing);

  // Without being asked for, no roads are kept.
  Board quiet;
  EXPECT_THAT(quiet.Scan(log, "SEAL").routes, IsEmpty());
}

TEST(ScanTosserLogTest, ReadErrorsAreNoEndOfFile) {
  const std::string log =
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n";
  {
    Board b;
    b.host_.FailReadsOf("TOSS.LOG", 10);
    const TosserScanResult r = b.Scan(log, "SEAL");
    EXPECT_EQ(r.read_failed, "TOSS.LOG");
    EXPECT_EQ(b.host_.out_, "");  // the run reports it
  }
  {
    Board b;
    b.host_.FailReadsOf("FAREA.DAT", 0);
    const TosserScanResult r = b.Scan(log, "SEAL");
    EXPECT_EQ(r.read_failed, "FAREA.DAT");
    EXPECT_FALSE(r.area_file_missing);
    EXPECT_EQ(b.host_.out_, "");
  }
}

// Garbage does not stop the scan: NUL bytes, every other byte value
// (Ctrl-Z among them: with lines after it, it only ends a line), lines far
// longer than a line holds.
TEST(ScanTosserLogTest, SurvivesBinaryGarbageAndHugeLines) {
  Board b;
  std::string log;
  log += std::string(100000, 'x') + "\n";
  log += std::string("! 19 Dec 04:12:33 SEAL ACCEPTING \0A.ZIP D:\\FILES\\NEWS",
                     53) +
         "\n";
  log += Line('!', "SEAL", "ACCEPTING A.ZIP " + std::string(400, 'D')) + "\n";
  for (int c = 0; c < 256; ++c) {
    if (c != '\r' && c != '\n') {
      log += Line('!', "SEAL",
                  "ACCEPTING " + std::string(30, static_cast<char>(c))) +
             "\n";
    }
  }
  // A line cut at 255 characters: its directory is what the cut leaves.
  log += Line('!', "SEAL",
              "ACCEPTING B.ZIP D:\\FILES\\NEWS " + std::string(300, 'Q')) +
         "\n";
  log += Line('!', "SEAL", "ACCEPTING C.ZIP D:\\FILES\\UTILS") + "\n";
  const TosserScanResult r = b.Scan(log, "SEAL");
  EXPECT_THAT(b.list_.Names(), ElementsAre("NEWS", "UTILS"));
  EXPECT_EQ(r.scanned_size, log.size());
  EXPECT_TRUE(r.read_failed.empty());
  EXPECT_FALSE(r.area_file_damaged);
}

// ---------------------------------------------------------------------------
// Completion entries.

std::string Entry(const std::string& date, const std::string& time) {
  return ": " + date + " " + time + " KVR  Korvane : 3 areas processed\r\n";
}

TEST(ScanTosserLogTest, CompletionEntryDiscardsEarlierFiles) {
  Board b;
  const std::string log =
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n" +
      Entry("18 Dec", "23:00:01") +
      Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UTILS") + "\r\n" +
      Entry("19 Dec", "04:12:33") +
      Line('!', "SEAL", "ACCEPTING C.TGZ /srv/files/linux/") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NEWS\\") + "\r\n";
  const TosserScanResult r = b.Scan(log, "SEAL");
  EXPECT_THAT(b.list_.Names(), ElementsAre("LINUX", "NEWS"));
  EXPECT_EQ(b.host_.out_,
            "Encountered Korvane Scan at 18 Dec 23:00:01\n"
            "Encountered Korvane Scan at 19 Dec 04:12:33\n");
  EXPECT_EQ(r.accepted_files, 2);
  EXPECT_FALSE(r.area_file_missing);
  EXPECT_FALSE(r.area_file_damaged);
}

TEST(ScanTosserLogTest, CompletionEntryFormsThatCount) {
  struct Case {
    std::string what;
    std::string tosser;
    std::string entry;
    bool is_entry;
  };
  const std::vector<Case> cases = {
      {"as written", "SEAL",
       ": 19 Dec 04:12:33 KVR  Korvane : 1 areas processed", true},
      {"tag at the very end", "SEAL", ": 19 Dec 04:12:33 KVR", true},
      {"tag with blank at the end", "SEAL", ": 19 Dec 04:12:33 KVR ", true},
      {"any flag", "SEAL", "| 19 Dec 04:12:33 KVR  whatever", true},
      {"even when /TN names KVR", "KVR",
       ": 19 Dec 04:12:33 KVR  ACCEPTING A.ZIP D:\\FILES\\NEWS", true},
      {"lower case tag", "SEAL", ": 19 Dec 04:12:33 kvr  Korvane", false},
      {"longer tag", "SEAL", ": 19 Dec 04:12:33 KVRX Korvane", false},
      {"tag shifted", "SEAL", ":  19 Dec 04:12:33 KVR Korvane", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    b.Scan(Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\UTILS") + "\r\n" +
               c.entry + "\r\n",
           c.tosser);
    // Korvane's own entries are never the tosser's lines, even when /TN
    // names Korvane's tag.
    const std::string no_line =
        c.tosser == "SEAL" ? std::string() : NoLine(c.tosser);
    if (c.is_entry) {
      EXPECT_THAT(b.list_.Names(), IsEmpty());
      EXPECT_EQ(b.host_.out_,
                "Encountered Korvane Scan at 19 Dec 04:12:33\n" + no_line);
    } else {
      EXPECT_THAT(b.list_.Names(), ElementsAre("UTILS"));
      EXPECT_EQ(b.host_.out_, no_line);
    }
  }
}

// The entry the run appends is recognised by the next run's scan, whatever
// the log ended with: an open last line, final Ctrl-Z bytes, or both.
TEST(ScanTosserLogTest, EntryWrittenByAppendLogEntryIsRecognised) {
  const std::string a = Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS");
  const std::vector<std::string> befores = {a, a + "\r\n", a + "\x1a\x1a",
                                            a + "\r\n\x1a"};
  for (const std::string& before : befores) {
    SCOPED_TRACE(testing::PrintToString(before));
    Board b;
    b.host_.AddFile("/work/TOSS.LOG", before);
    ASSERT_TRUE(AppendLogEntry(b.host_, "TOSS.LOG", ':', "KVR",
                               "Korvane : 1 areas processed", false));
    std::string log = *b.host_.FileBytes("/work/TOSS.LOG");
    log += Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UTILS") + "\r\n";
    b.Scan(log, "SEAL");
    EXPECT_THAT(b.list_.Names(), ElementsAre("UTILS"));
    EXPECT_EQ(b.host_.out_, "Encountered Korvane Scan at 05 Mar 09:03:07\n");
  }
}

// ---------------------------------------------------------------------------
// Failures: the scan reports them; the run ends with its exit code.

TEST(ScanTosserLogTest, MissingLogIsReportedAndNothingElseHappens) {
  Board b;
  b.host_.RemoveFile("/work/FAREA.DAT");
  const TosserScanResult r = ScanTosserLog(b.host_, b.lookup_, b.list_,
                                           "FAREA.DAT", "NOPE.LOG", "SEAL");
  EXPECT_EQ(b.host_.out_, "Error: NOPE.LOG not found !\n");
  EXPECT_TRUE(r.log_missing);
  EXPECT_FALSE(r.area_file_missing);
  EXPECT_FALSE(r.area_file_damaged);
  EXPECT_TRUE(r.read_failed.empty());
  EXPECT_THAT(b.list_.Names(), IsEmpty());
}

TEST(ScanTosserLogTest, MissingAreaFileIsReported) {
  Board b;
  b.host_.AddFile(
      "/work/TOSS.LOG",
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n");
  const TosserScanResult r = ScanTosserLog(b.host_, b.lookup_, b.list_,
                                           "NOPE.DAT", "TOSS.LOG", "SEAL");
  EXPECT_EQ(b.host_.out_, "Error: NOPE.DAT not found !\n");
  EXPECT_FALSE(r.log_missing);
  EXPECT_TRUE(r.area_file_missing);
  EXPECT_FALSE(r.area_file_damaged);
  EXPECT_TRUE(r.read_failed.empty());
  EXPECT_THAT(b.list_.Names(), IsEmpty());
}

TEST(ScanTosserLogTest, DamagedAreaFileIsReportedOnceAtTheEnd) {
  Board b;
  // The last area's heap runs past the end of the file.
  std::string dat = test::FAreaDatFile(BoardAreas());
  dat.resize(dat.size() - 3);
  b.host_.AddFile("/work/FAREA.DAT", dat);
  const std::string log =
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UPLOAD") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING C.ZIP D:\\FILES\\UTILS") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NEWS") + "\r\n";
  const TosserScanResult r = b.Scan(log, "SEAL");
  // NEWS was found before the stream failed and is answered from the cache
  // afterwards; UTILS is no longer found. The search for UPLOAD ran into the
  // damage, so no area may claim it for all the scan knows: no warning.
  EXPECT_THAT(b.list_.Names(), ElementsAre("NEWS", "NEWS"));
  EXPECT_EQ(b.host_.out_, "Error: FAREA.DAT is damaged\n");
  EXPECT_FALSE(r.area_file_missing);
  EXPECT_TRUE(r.area_file_damaged);
  EXPECT_TRUE(r.read_failed.empty());
}

// ---------------------------------------------------------------------------
// The lookup's cache during a pass.

TEST(ScanTosserLogTest, DirectoryIsSearchedOncePerPass) {
  Board b(/*debug_trace=*/true);
  b.Scan(Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS\\") + "\r\n" +
             Line('!', "SEAL", "ACCEPTING B.ZIP d:\\files\\news") + "\r\n",
         "SEAL");
  EXPECT_THAT(b.list_.Names(), ElementsAre("NEWS", "NEWS"));
  const std::string& out = b.host_.out_;
  EXPECT_EQ(out.find("FindFileList: Searching D:\\FILES\\NEWS\n"), 0u) << out;
  EXPECT_EQ(out.find("FindFileList: Searching", 1), std::string::npos) << out;
  EXPECT_NE(out.find("FindFileList: Cache Hit! \"NEWS\".\n"), std::string::npos)
      << out;
}

TEST(ScanTosserLogTest, CacheIsClosedAfterThePass) {
  Board b;
  b.Scan(Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n", "SEAL");
  // With the cache closed, a change of the area file is seen at once.
  b.host_.AddFile("/work/FAREA.DAT",
                  test::FAreaDatFile({{"OTHER", "D:\\FILES\\NEWS"}}));
  AreaFileStream stream = AreaFileStream::Open(b.host_, "FAREA.DAT");
  std::string area;
  b.lookup_.FindFileList("D:\\FILES\\NEWS\\A.ZIP", stream, &area);
  EXPECT_EQ(area, "OTHER");
}

// ---------------------------------------------------------------------------
// The look at what the tosser added during the run.

TEST(CheckLogGrowthTest, ReadsOnlyTheNewTextByTheScansRules) {
  const std::string a = Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS");
  const std::string other = Line('+', "SEAL", "End, 1 files processed");
  struct Case {
    std::string what;
    std::string at_scan;
    std::string added;
    bool grew;
    int accepted;
  };
  const std::vector<Case> cases = {
      {"unchanged", a + "\r\n", "", false, 0},
      {"another program's line", a + "\r\n",
       Line('!', "BINK", "ACCEPTING X.ZIP D:\\FILES\\NEWS") + "\r\n", true, 0},
      {"the tosser's other line", a + "\r\n", other + "\r\n", true, 0},
      {"an accepted file", a + "\r\n", a + "\r\n", true, 1},
      {"an accepted file without line end yet", a + "\r\n", a, true, 1},
      {"a half-written line completed",
       a.substr(0, a.size() - 3), a.substr(a.size() - 3) + "\r\n", true, 1},
      {"the rest of a written line", other, "\r\n", true, 0},
      {"after the final mark", a + "\r\n\x1a", other + "\r\n", true, 0},
      {"an open line before the mark is read again", a + "\x1a",
       other + "\r\n", true, 1},
      {"a completion entry in the new text", a + "\r\n",
       a + "\r\n: 19 Dec 04:12:33 KVR  Korvane : 1 areas\r\n", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    const TosserScanResult scan = b.Scan(c.at_scan, "SEAL");
    b.host_.AddFile("/work/TOSS.LOG", c.at_scan + c.added);
    const std::unique_ptr<AppendFile> log = b.host_.OpenAppend("TOSS.LOG");
    ASSERT_NE(log, nullptr);
    const LogGrowth g = CheckLogGrowth(*log, scan, "SEAL");
    EXPECT_FALSE(g.read_failed);
    EXPECT_EQ(g.grew, c.grew);
    EXPECT_EQ(g.accepted_files, c.accepted);
  }
}

// An AppendFile that notes the lowest offset read through it.
class ReadRecorder final : public AppendFile {
 public:
  explicit ReadRecorder(AppendFile& file) : file_(file) {}
  std::int64_t Size() override { return file_.Size(); }
  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    lowest_ = std::min(lowest_, offset);
    return file_.ReadAt(offset, n, out);
  }
  bool Truncate(std::int64_t size) override { return file_.Truncate(size); }
  bool Append(std::string_view bytes) override { return file_.Append(bytes); }
  std::int64_t lowest_ = INT64_MAX;

 private:
  AppendFile& file_;
};

TEST(CheckLogGrowthTest, NeverReadsWhatTheScanRead) {
  const std::string a = Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS");
  Board b;
  const std::string at_scan = a + "\r\n" + a + "\r\n";
  const TosserScanResult scan = b.Scan(at_scan, "SEAL");
  b.host_.AddFile("/work/TOSS.LOG", at_scan + a + "\r\n");
  const std::unique_ptr<AppendFile> log = b.host_.OpenAppend("TOSS.LOG");
  ASSERT_NE(log, nullptr);
  ReadRecorder recorder(*log);
  LogGrowth g = CheckLogGrowth(recorder, scan, "SEAL");
  EXPECT_EQ(g.accepted_files, 1);
  EXPECT_EQ(recorder.lowest_, static_cast<std::int64_t>(at_scan.size()));

  // A log shorter than the scan found it was cut or replaced: all of it is
  // new text.
  b.host_.AddFile("/work/TOSS.LOG", a + "\r\n");
  g = CheckLogGrowth(*log, scan, "SEAL");
  EXPECT_TRUE(g.grew);
  EXPECT_EQ(g.accepted_files, 1);

  // A read error there is reported as such.
  b.host_.AddFile("/work/TOSS.LOG", at_scan + a + "\r\n");
  b.host_.FailReadsOf("TOSS.LOG", at_scan.size() + 5);
  g = CheckLogGrowth(*log, scan, "SEAL");
  EXPECT_TRUE(g.read_failed);
}

// ---------------------------------------------------------------------------
// htick's log, read with /TNHTICK.

// An htick line: the level, a blank, the time as the default LogDateFormat
// writes it ("%H:%M:%S " and the blank after it), the message.
std::string Htick(char level, const std::string& message) {
  return std::string(1, level) + " 04:12:33  " + message;
}

constexpr char kHtickHeader[] =
    "----------  Wed 25 Oct 2023, htick/lnx 1.9 2023-10-25";

struct HtickCase {
  std::string what;
  std::string log;  // without line ends: each line gets "\n" or "\r\n"
  std::vector<std::string> areas;
  std::int64_t htick_lines;
  std::int64_t accepted;
  // The warnings beside the one about htick's LogLevels, which the counts
  // decide.
  std::string out;
};

TEST(ScanTosserLogTest, HtickLogLinesContribute) {
  const std::vector<HtickCase> cases = {
      {"moved",
       Htick('M', "Moved /in/a.tgz to /srv/files/linux/a.tgz"),
       {"LINUX"},
       1,
       1,
       ""},
      {"put",
       Htick('M', "Put /in/a.tgz to /srv/files/linux/a.tgz"),
       {"LINUX"},
       1,
       1,
       ""},
      {"level 6",
       Htick('6', "Moved /in/a.tgz to /srv/files/linux/a.tgz"),
       {"LINUX"},
       1,
       1,
       ""},
      {"custom LogDateFormat",
       "M 2023-10-25 04:12:33  Moved /in/a.tgz to /srv/files/linux/a.tgz",
       {"LINUX"},
       1,
       1,
       ""},
      {"LogDateFormat that starts with a letter",
       "M Oct 25 04:12:33 Moved /in/a.tgz to /srv/files/linux/a.tgz",
       {"LINUX"},
       1,
       1,
       ""},
      {"file name with blanks",
       Htick('M',
             "Moved /in/Read me now.txt to /srv/files/linux/Read me "
             "now.txt"),
       {"LINUX"},
       1,
       1,
       ""},
      {"file name with \" to \"",
       Htick('M',
             "Moved /in/Back to the roots to D:\\FILES\\NEWS\\Back to "
             "the roots"),
       {"NEWS"},
       1,
       1,
       ""},
      {"DOS-form destination",
       Htick('M', "Moved /in/a.zip to d:\\files\\utils\\A.ZIP"),
       {"UTILS"},
       1,
       1,
       ""},
      {"relative destination",
       Htick('M', "Moved /in/a.zip to X/a.zip"),
       {"HERE"},
       1,
       1,
       ""},
      {"directory no area claims",
       Htick('M', "Moved /in/a.zip to /var/spool/pass/a.zip"),
       {},
       1,
       1,
       "Warning: no file area for /var/spool/pass\n"},
      {"quoted hatch",
       Htick('M', "Put \"/in/a.tgz\" to \"/srv/files/linux/a.tgz\""),
       {},
       1,
       0,
       ""},
      {"level |",
       Htick('|', "Moved /in/a.tgz to /srv/files/linux/a.tgz"),
       {},
       1,
       0,
       ""},
      {"start and end of a run",
       Htick('1', "Start") + "\n" + Htick('1', "End"),
       {},
       2,
       0,
       ""},
      {"header and empty line",
       std::string(kHtickHeader) + "\n",
       {},
       0,
       0,
       "Warning: tosser HTICK wrote no line in TOSS.LOG\n"},
      {"a TICK-style line of another tosser",
       Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {},
       1,
       0,
       ""},
      {"a whole run",
       std::string(kHtickHeader) + "\n" + Htick('1', "Start") + "\n" +
           Htick('M', "Moved /in/a.tgz to /srv/files/linux/a.tgz") + "\n" +
           Htick('M', "Moved /in/b.zip to /var/spool/pass/b.zip") + "\n" +
           Htick('M', "Put /in/c.zip to D:\\FILES\\NEWS\\c.zip") + "\n" +
           Htick('1', "End") + "\n",
       {"LINUX", "NEWS"},
       5,
       3,
       "Warning: no file area for /var/spool/pass\n"},
  };
  for (const char* line_end : {"\n", "\r\n"}) {
    for (const HtickCase& c : cases) {
      SCOPED_TRACE(c.what + (line_end[1] == 0 ? " (LF)" : " (CR LF)"));
      std::string log;
      std::size_t begin = 0;
      while (begin <= c.log.size()) {
        std::size_t end = c.log.find('\n', begin);
        if (end == std::string::npos) {
          end = c.log.size();
        }
        log += c.log.substr(begin, end - begin) + line_end;
        begin = end + 1;
      }
      Board b;
      const TosserScanResult r = b.Scan(log, "HTICK");
      EXPECT_THAT(b.list_.Names(), ElementsAreArray(c.areas));
      EXPECT_EQ(r.tosser_lines, c.htick_lines);
      EXPECT_EQ(r.accepted_files, c.accepted);
      const bool warned = c.htick_lines > 0 && c.accepted == 0;
      EXPECT_EQ(r.htick_moves_not_logged, warned);
      EXPECT_EQ(b.host_.out_,
                c.out + (warned ? "Warning: htick logged no moved files; add "
                                  "M to its LogLevels\n"
                                : ""));
    }
  }
}

TEST(ScanTosserLogTest, HtickLogKeepsKorvanesEntries) {
  // An earlier run's entry between two tosses: only the files after it
  // count, and the TICK-style entry is no htick line.
  const std::string log =
      std::string(kHtickHeader) + "\n" +
      Htick('M', "Moved /in/a.zip to D:\\FILES\\NEWS\\a.zip") + "\n\n" +
      ": 19 Dec 04:12:33 KVR  Korvane : 1 areas processed\r\n" + kHtickHeader +
      "\n" + Htick('M', "Moved /in/b.tgz to /srv/files/linux/b.tgz") + "\n\n";
  for (const std::string name : {"HTICK", "htick"}) {
    SCOPED_TRACE(name);
    Board b;
    const TosserScanResult r = b.Scan(log, name);
    EXPECT_THAT(b.list_.Names(), ElementsAre("LINUX"));
    EXPECT_EQ(b.host_.out_, "Encountered Korvane Scan at 19 Dec 04:12:33\n");
    EXPECT_EQ(r.tosser_lines, 2);
    EXPECT_EQ(r.accepted_files, 1);
    EXPECT_EQ(r.logged_files, 2);
  }
}

TEST(ScanTosserLogTest, HtickFormOnlyWithTheFullName) {
  // A log holding both forms: /TNHTICK takes htick's lines only, and a
  // TICK-style name takes its own lines only.
  const std::string log =
      Htick('M', "Moved /in/a.tgz to /srv/files/linux/a.tgz") + "\n" +
      Line('!', "HTIC", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\n";
  struct Case {
    std::string name;
    std::vector<std::string> areas;
  };
  for (const Case& c : std::vector<Case>{
           {"HTICK", {"LINUX"}}, {"HTIC", {"NEWS"}}, {"HTICKS", {}}}) {
    SCOPED_TRACE(c.name);
    Board b;
    b.Scan(log, c.name);
    EXPECT_THAT(b.list_.Names(), ElementsAreArray(c.areas));
  }
}

TEST(ScanTosserLogTest, HtickLineKeepsBothLongPaths) {
  // Two paths near their capacity: the destination still reaches the
  // lookup whole.
  const std::string deep = "/srv/files/linux/" + std::string(200, 'd');
  const std::string log = Htick('M', "Moved /in/" + std::string(240, 's') +
                                         "/a.tgz to " + deep + "/a.tgz") +
                          "\n";
  Board b(/*debug_trace=*/true);
  b.Scan(log, "HTICK");
  EXPECT_NE(
      b.host_.out_.find("FindFileList: Searching " + UpperString(deep) + "\n"),
      std::string::npos)
      << b.host_.out_;
}

// ---------------------------------------------------------------------------
// TwoDigits and AppendLogEntry.

TEST(TwoDigitsTest, PadsSingleDigits) {
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(10), "10");
  EXPECT_EQ(TwoDigits(59), "59");
  EXPECT_EQ(TwoDigits(99), "99");
}

class AppendLogEntryTest : public ::testing::Test {
 protected:
  AppendLogEntryTest() { host_.now_ = DateTime{2026, 3, 5, 4, 9, 3, 7, 0}; }

  // The log after appending the standard entry to a log holding before.
  std::string After(const std::string& before) {
    host_.AddFile("/work/SEAL.LOG", before);
    EXPECT_TRUE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR",
                               "Korvane : 12 areas processed", false));
    return *host_.FileBytes("/work/SEAL.LOG");
  }

  FakeHost host_;
};

constexpr char kEntry[] =
    ": 05 Mar 09:03:07 KVR  Korvane : 12 areas processed\r\n";

TEST_F(AppendLogEntryTest, KeepsEveryEarlierByteAndReplacesOnlyFinalMarks) {
  const std::string tail200 = std::string(200, 'y') + "\r\n";
  struct Case {
    std::string what;
    std::string before;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"empty log", "", kEntry},
      {"CR LF lines", "a\r\nb\r\n", std::string("a\r\nb\r\n") + kEntry},
      {"LF lines", "a\nb\n", std::string("a\nb\n") + kEntry},
      {"CR line", "a\r", std::string("a\r") + kEntry},
      {"no final line end", "a\r\nb", std::string("a\r\nb\r\n") + kEntry},
      {"Ctrl-Z after a line end", "a\r\n\x1a", std::string("a\r\n") + kEntry},
      {"Ctrl-Z after an open line", "a\r\nb\x1a",
       std::string("a\r\nb\r\n") + kEntry},
      {"two Ctrl-Z", "a\r\n\x1a\x1a", std::string("a\r\n") + kEntry},
      {"Ctrl-Z alone", "\x1a", kEntry},
      {"Ctrl-Z with lines after it is kept", "a\r\n\x1a" + tail200,
       "a\r\n\x1a" + tail200 + kEntry},
      {"Ctrl-Z close to the end with a line after it",
       "a\r\n\x1a" + std::string(20, 'z') + "\r\n",
       "a\r\n\x1a" + std::string(20, 'z') + "\r\n" + kEntry},
      {"Ctrl-Z inside an open last line", "a\r\nb\x1a" "c",
       std::string("a\r\nb\x1a" "c\r\n") + kEntry},
      {"marks in the middle and at the end",
       "a\x1a\x1a" "b\r\n\x1a\x1a\x1a", std::string("a\x1a\x1a" "b\r\n") + kEntry},
      {"more final marks than one read of the end",
       "a\r\n" + std::string(5000, '\x1a'), std::string("a\r\n") + kEntry},
      {"NUL bytes", std::string("a\0b\r\n", 5),
       std::string("a\0b\r\n", 5) + kEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(After(c.before), c.after);
    EXPECT_EQ(host_.out_, "");
  }
}

TEST_F(AppendLogEntryTest, MissingLogIsNotCreated) {
  EXPECT_FALSE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR", "x", true));
  EXPECT_EQ(host_.FileBytes("/work/SEAL.LOG"), nullptr);
  EXPECT_EQ(host_.out_, "");
}

TEST_F(AppendLogEntryTest, FindsTheLogInAnotherLetterCase) {
  host_.AddFile("/work/seal.log", "a\r\n");
  EXPECT_TRUE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR",
                             "Korvane : 12 areas processed", false));
  EXPECT_EQ(*host_.FileBytes("/work/seal.log"), std::string("a\r\n") + kEntry);
  EXPECT_EQ(host_.FileBytes("/work/SEAL.LOG"), nullptr);
}

TEST_F(AppendLogEntryTest, LaysOutTheColumns) {
  struct Case {
    char flag;
    std::string tag;
    std::string text;
    DateTime now;
    std::string line;
  };
  const std::vector<Case> cases = {
      {':',
       "KVR",
       "Korvane : 0 areas processed",
       {2026, 12, 19, 6, 4, 12, 33, 0},
       ": 19 Dec 04:12:33 KVR  Korvane : 0 areas processed\r\n"},
      {'!',
       "SEALER",
       "t",
       {2026, 1, 1, 4, 0, 0, 0, 0},
       "! 01 Jan 00:00:00 SEAL t\r\n"},
      {'#',
       "",
       "",
       {2026, 11, 30, 4, 23, 59, 59, 0},
       "# 30 Nov 23:59:59      \r\n"},
      {'*',
       "AB",
       "x  y ",
       {2026, 7, 9, 4, 10, 5, 1, 0},
       "* 09 Jul 10:05:01 AB   x  y \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    host_.now_ = c.now;
    host_.AddFile("/work/SEAL.LOG", "");
    EXPECT_TRUE(
        AppendLogEntry(host_, "SEAL.LOG", c.flag, c.tag, c.text, false));
    EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), c.line);
  }
  const std::vector<std::string> months = {"Jan", "Feb", "Mar", "Apr",
                                           "May", "Jun", "Jul", "Aug",
                                           "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) {
    host_.now_ = DateTime{2026, m, 28, 0, 1, 2, 3, 0};
    host_.AddFile("/work/SEAL.LOG", "");
    EXPECT_TRUE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR", "x", false));
    EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"),
              ": 28 " + months[static_cast<std::size_t>(m - 1)] +
                  " 01:02:03 KVR  x\r\n");
  }
}

TEST_F(AppendLogEntryTest, EchoWritesTheSameLineToStandardOutput) {
  EXPECT_EQ(After("a\r\n"), std::string("a\r\n") + kEntry);
  EXPECT_EQ(host_.out_, "");
  host_.AddFile("/work/SEAL.LOG", "");
  EXPECT_TRUE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR",
                             "Korvane : 12 areas processed", true));
  EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), kEntry);
  EXPECT_EQ(host_.out_,
            ": 05 Mar 09:03:07 KVR  Korvane : 12 areas processed\n");
}

TEST_F(AppendLogEntryTest, EmptyNameMeansStandardOutput) {
  EXPECT_TRUE(AppendLogEntry(host_, "", ':', "KVR",
                             "Korvane : 1 areas processed", false));
  EXPECT_EQ(host_.out_, ": 05 Mar 09:03:07 KVR  Korvane : 1 areas processed\n");
}

// A failed or short append leaves the log as it was, byte for byte, with
// the final Ctrl-Z bytes it had.
TEST_F(AppendLogEntryTest, FailedAppendLeavesTheLogAsItWas) {
  const std::vector<std::string> logs = {
      "a\r\n", "a\r\nb", "a\r\n\x1a", "a\r\nb\x1a\x1a", "", "\x1a",
      std::string("a\x1a") + "b\r\n"};
  for (const std::string& before : logs) {
    SCOPED_TRACE(testing::PrintToString(before));
    // Nothing can be written at all.
    host_.AddFile("/work/SEAL.LOG", before);
    host_.FailWritesTo("SEAL.LOG");
    EXPECT_FALSE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR", "x", true));
    EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), before);
    EXPECT_EQ(host_.out_, "");  // no echo of an entry never written
  }
  for (const std::string& before : logs) {
    for (std::size_t room = 0; room < 12; ++room) {
      SCOPED_TRACE(testing::PrintToString(before) + " room " +
                   std::to_string(room));
      // A full disk: part of the entry fits, the rest does not.
      FakeHost host;
      host.AddFile("/work/SEAL.LOG", before);
      host.LimitFileSize("SEAL.LOG", before.size() + room);
      const std::unique_ptr<AppendFile> log = host.OpenAppend("SEAL.LOG");
      ASSERT_NE(log, nullptr);
      EXPECT_EQ(AppendEntryTo(host, *log, ':', "KVR", "x", false),
                EntryOutcome::kWriteFailed);
      EXPECT_EQ(*host.FileBytes("/work/SEAL.LOG"), before);
    }
  }
}

TEST_F(AppendLogEntryTest, LogOfAnotherSizeThanExpectedIsLeftAlone) {
  host_.AddFile("/work/SEAL.LOG", "a\r\n\x1a");
  const std::unique_ptr<AppendFile> log = host_.OpenAppend("SEAL.LOG");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(AppendEntryTo(host_, *log, ':', "KVR", "x", false, 3),
            EntryOutcome::kLogChanged);
  EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), "a\r\n\x1a");
  EXPECT_EQ(AppendEntryTo(host_, *log, ':', "KVR", "x", false, 4),
            EntryOutcome::kWritten);
}

TEST_F(AppendLogEntryTest, UnreadableEndIsAReadFailure) {
  host_.AddFile("/work/SEAL.LOG", "a\r\nb\r\n");
  const std::unique_ptr<AppendFile> log = host_.OpenAppend("SEAL.LOG");
  ASSERT_NE(log, nullptr);
  host_.FailReadsOf("SEAL.LOG", 0);
  EXPECT_EQ(AppendEntryTo(host_, *log, ':', "KVR", "x", false),
            EntryOutcome::kReadFailed);
  EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), "a\r\nb\r\n");
}

}  // namespace
}  // namespace korvane
