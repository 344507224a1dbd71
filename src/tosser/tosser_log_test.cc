#include "tosser/tosser_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "os/fake_host.h"
#include "tosser/area_file_writer_test_util.h"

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

TEST(ScanTosserLogTest, ReadsEveryKindOfLineEndAndStopsAtCtrlZ) {
  Board b;
  const std::string log =
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UTILS") + "\n" + "\n\r\n" +
      Line('!', "SEAL", "ACCEPTING C.TGZ /srv/files/linux") + "\r" +
      Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NEWS") + "\x1a" +
      Line('!', "SEAL", "ACCEPTING E.ZIP D:\\FILES\\UTILS") + "\r\n";
  b.Scan(log, "SEAL");
  EXPECT_THAT(b.list_.Names(), ElementsAre("LINUX", "NEWS", "NEWS", "UTILS"));
}

TEST(ScanTosserLogTest, SurvivesBinaryGarbageAndHugeLines) {
  Board b;
  std::string log;
  log += std::string(100000, 'x') + "\n";
  log += std::string("! 19 Dec 04:12:33 SEAL ACCEPTING \0A.ZIP D:\\FILES\\NEWS",
                     53) +
         "\n";
  log += Line('!', "SEAL", "ACCEPTING A.ZIP " + std::string(400, 'D')) + "\n";
  for (int c = 0; c < 256; ++c) {
    if (c != '\r' && c != '\n' && c != 26) {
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
  b.Scan(log, "SEAL");
  EXPECT_THAT(b.list_.Names(), ElementsAre("NEWS", "UTILS"));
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
    if (c.is_entry) {
      EXPECT_THAT(b.list_.Names(), IsEmpty());
      EXPECT_EQ(b.host_.out_,
                "Encountered Korvane Scan at 19 Dec 04:12:33\n" +
                    (c.tosser == "KVR" ? NoLine("KVR") : std::string()));
    } else {
      EXPECT_THAT(b.list_.Names(), ElementsAre("UTILS"));
      EXPECT_EQ(b.host_.out_, "");
    }
  }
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
  EXPECT_EQ(r.tosser_lines, 7u);
  EXPECT_EQ(r.accepted_files, 3u);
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

TEST(ScanTosserLogTest, EntryWrittenByAppendLogEntryIsRecognised) {
  Board b;
  b.host_.AddFile("/work/TOSS.LOG",
                  Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS"));
  ASSERT_TRUE(AppendLogEntry(b.host_, "TOSS.LOG", ':', "KVR",
                             "Korvane : 1 areas processed", false));
  std::string log = *b.host_.FileBytes("/work/TOSS.LOG");
  log += Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UTILS") + "\r\n";
  b.Scan(log, "SEAL");
  EXPECT_THAT(b.list_.Names(), ElementsAre("UTILS"));
  EXPECT_EQ(b.host_.out_, "Encountered Korvane Scan at 05 Mar 09:03:07\n");
}

// ---------------------------------------------------------------------------
// Failures.

TEST(ScanTosserLogTest, MissingLogIsReportedAndNothingElseHappens) {
  Board b;
  b.host_.RemoveFile("/work/FAREA.DAT");
  const TosserScanResult r = ScanTosserLog(b.host_, b.lookup_, b.list_,
                                           "FAREA.DAT", "NOPE.LOG", "SEAL");
  EXPECT_EQ(b.host_.out_, "Error: NOPE.LOG not found !\n");
  EXPECT_TRUE(r.log_missing);
  EXPECT_FALSE(r.area_file_missing);
  EXPECT_FALSE(r.area_file_damaged);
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
  EXPECT_TRUE(r.area_file_missing);
  EXPECT_FALSE(r.area_file_damaged);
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
  // afterwards; UTILS is no longer found.
  EXPECT_THAT(b.list_.Names(), ElementsAre("NEWS", "NEWS"));
  EXPECT_EQ(b.host_.out_,
            "Warning: no file area for D:\\FILES\\UPLOAD\n"
            "Error: FAREA.DAT is damaged\n");
  EXPECT_FALSE(r.area_file_missing);
  EXPECT_TRUE(r.area_file_damaged);
}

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

TEST_F(AppendLogEntryTest, KeepsEveryEarlierByte) {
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
      {"Ctrl-Z further back than 128 bytes", "a\x1a" + tail200,
       "a\x1a" + tail200 + kEntry},
      {"Ctrl-Z 128 bytes from the end", "a\r\n\x1a" + std::string(127, 'z'),
       std::string("a\r\n") + kEntry},
      {"Ctrl-Z 129 bytes from the end", "a\r\n\x1a" + std::string(128, 'z'),
       "a\r\n\x1a" + std::string(128, 'z') + "\r\n" + kEntry},
      {"Ctrl-Z at the start of a 128-byte window after a long line",
       std::string(300, 'q') + "\x1a" + std::string(127, '\0'),
       std::string(300, 'q') + "\r\n" + kEntry},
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

TEST_F(AppendLogEntryTest, UnwritableLogStillCountsAsWritten) {
  host_.AddFile("/work/SEAL.LOG", "a\r\n");
  host_.FailWritesTo("SEAL.LOG");
  EXPECT_TRUE(AppendLogEntry(host_, "SEAL.LOG", ':', "KVR", "x", false));
  EXPECT_EQ(*host_.FileBytes("/work/SEAL.LOG"), "a\r\n");
}

}  // namespace
}  // namespace korvane
