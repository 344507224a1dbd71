/*
 * Checks how a scan turns the text of a tosser's log into a list of file areas, warnings and
 * counters. Each test builds a Board, passes log text and a tosser name to its Scan, then compares
 * three things: the names gathered in b.list, the text printed to b.host.out and the returned
 * TosserScanResult. The first tests vary single lines, the next line ends and Ctrl-Z marks, the
 * last ones completion entries, read errors and binary garbage. The list and the output belong to
 * the Board and outlive a scan, so independent cases each need a new Board.
 */
#include "tosser/tosser_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tosser/tosser_log_test_util.h"

namespace korvane {
namespace {

using test::Board;
using test::Line;
using test::NoAccepting;
using test::NoLine;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ---------------------------------------------------------------------------
// What one log line contributes.

struct LineCase {
  // Gives out_in an empty default, so a row that expects no output can end after its areas.
  LineCase(std::string what_in, std::string tosser_in, std::string line_in,
           std::vector<std::string> areas_in, std::string out_in = {})
      : what(std::move(what_in)),
        tosser(std::move(tosser_in)),
        line(std::move(line_in)),
        areas(std::move(areas_in)),
        out(std::move(out_in)) {}

  std::string what;
  // The name to scan for, which need not equal the tag in the line: "MAX" finds the padded tag
  // "MAX ", but "SEA" does not find "SEAL".
  std::string tosser;
  // Holds no line end; the test adds CR LF.
  std::string line;
  // Expected area names, compared in order and number; empty means the line adds no area.
  std::vector<std::string> areas;
  std::string out;  // what the pass prints
};

// A line has its flag in column 1, the tag in columns 19 to 22 and the text from column 24. The
// tag must match in place and in case, while the word ACCEPTING matches in either case but needs a
// blank after it. A | counts as a flag in column 1 only.
TEST(ScanTosserLogTest, EachLineContributes) {
  // The word after ACCEPTING is the file name and the last word is the directory, so in "ACCEPTING
  // A.ZIP   from 2:2/2 to   D:\FILES\NEWS  " the words between are skipped and NEWS is found. The
  // two warnings differ: NoLine is expected when no line carries the tag, NoAccepting when a line
  // does but reports no accepted file. That is why "short line" expects the first and "tag only"
  // the second.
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
       {},
       NoAccepting("SEAL")},
      {"| in column 24 is text",
       "SEAL",
       Line('!', "SEAL", "|ACCEPTING A.ZIP D:\\FILES\\NEWS"),
       {},
       NoAccepting("SEAL")},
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
       {},
       NoAccepting("SEAL")},
      {"word alone",
       "SEAL",
       Line('!', "SEAL", "ACCEPTING"),
       {},
       NoAccepting("SEAL")},
      {"other event",
       "SEAL",
       Line('!', "SEAL", "Sending A.ZIP D:\\FILES\\NEWS"),
       {},
       NoAccepting("SEAL")},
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
      {"tag only", "SEAL", "! 19 Dec 04:12:33 SEAL", {}, NoAccepting("SEAL")},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.line);
    Board b;
    const TosserScanResult r = b.Scan(c.line + "\r\n", c.tosser);
    EXPECT_THAT(b.list.Names(), ElementsAreArray(c.areas));
    // An exact comparison, so an unexpected extra warning fails the case too.
    EXPECT_EQ(b.host.out, c.out);
    // A directory no area claims must end in a warning only, not be taken for a fault of the area
    // file.
    EXPECT_FALSE(r.area_file_missing);
    EXPECT_FALSE(r.area_file_damaged);
  }
}

TEST(ScanTosserLogTest, ReadsEveryKindOfLineEndAndCtrlZEndsOnlyALine) {
  Board b;
  // The five entries end in CR LF, LF, CR, Ctrl-Z and CR LF in turn. Two empty lines follow the
  // second, and two final marks follow the fifth.
  const std::string log =
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UTILS") + "\n" + "\n\r\n" +
      Line('!', "SEAL", "ACCEPTING C.TGZ /srv/files/linux") + "\r" +
      Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NEWS") + "\x1a" +
      Line('!', "SEAL", "ACCEPTING E.ZIP D:\\FILES\\UTILS") + "\r\n\x1a\x1a";
  const TosserScanResult r = b.Scan(log, "SEAL");
  // The names come out sorted, not in log order, and a name repeats for each file accepted into
  // that area.
  EXPECT_THAT(b.list.Names(),
              ElementsAre("LINUX", "NEWS", "NEWS", "UTILS", "UTILS"));
  EXPECT_EQ(r.accepted_files, 5);
  // Neither the empty lines nor the final marks add to the count.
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
    // Expected offset for the next look at the log. In a + "\x1a" + u, text follows the mark, so
    // the mark ends the first line and the offset is al + 1, the start of the open second line. In
    // a + "\x1a" only a mark follows, so the line is still open and the offset is 0.
    std::uint64_t resume;
  };
  const std::uint64_t al = a.size();
  // In the offsets, 3 stands for CR LF and one mark, and 302 for the 300 filler bytes with their
  // CR LF.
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
      {"entry after a mark counts",
       a + "\x1a" + entry + "\r\n" + u,
       {"UTILS"},
       al + 1 + entry.size() + 2},
      {"only marks", "\x1a\x1a", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    const TosserScanResult r = b.Scan(c.log, "SEAL");
    EXPECT_THAT(b.list.Names(), ElementsAreArray(c.areas));
    // The scanned size takes in the final marks, so it can exceed the resume offset: a log of two
    // marks gives 2 and 0.
    EXPECT_EQ(r.scanned_size, c.log.size());
    EXPECT_EQ(r.resume_offset, c.resume);
  }
}

TEST(ScanTosserLogTest, CountsTheTossersLinesAndItsAcceptedFiles) {
  Board b;
  const TosserScanResult r =
      b.Scan(Line('!', "SEAL", "ACCEPTING A.ZIP D:\\NOWHERE") + "\r\n" +
                 Line('|', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\NEWS") + "\r\n" +
                 Line('+', "SEAL", "Begin") + "\r\n" +
                 Line('!', "MAX ", "ACCEPTING C.ZIP D:\\FILES\\NEWS") + "\r\n" +
                 ": 19 Dec 04:12:33 KVR  Korvane : 1 areas\r\n" +
                 Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NEWS") + "\r\n",
             "SEAL");
  // Three SEAL lines stand before the completion entry and one after it. The | line counts here
  // though its file is not accepted; the MAX line and the entry itself do not count.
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
  // PrintRoutes below is given the log by name, not as text.
  b.host.AddFile("/work/TOSS.LOG", log);
  const TosserScanResult r = b.Scan(log, "SEAL");
  // Two lines before the entry and five after it; the MAX line is left out.
  EXPECT_EQ(r.tosser_lines, 7);
  // A, B and D. DUPE is flagged |, while B and D count although no area claims their directory.
  EXPECT_EQ(r.accepted_files, 3);
  EXPECT_EQ(r.completion_entries, 1);
  // B and D name one directory in two spellings, so there is one warning, in the first spelling
  // and without its final separator. The directories of the two OLD files go unmentioned because
  // the entry discards them.
  EXPECT_EQ(b.host.out,
            "Encountered Korvane Scan at 19 Dec 04:12:33\n"
            "Warning: no file area for d:\\files\\nowhere\n");
  EXPECT_FALSE(r.log_missing);

  // The roads, found again after the report.
  b.host.out.clear();
  // Unlike the warnings, the roads are given per file: B and D each get a line, in the spelling of
  // their own log line.
  EXPECT_TRUE(PrintRoutes(b.host, "FAREA.DAT", "TOSS.LOG", "SEAL", r));
  EXPECT_EQ(b.host.out,
            "  D:\\FILES\\NEWS\\A.ZIP -> NEWS\n"
            "  d:\\files\\nowhere\\B.ZIP -> no area\n"
            "  D:\\FILES\\NOWHERE\\D.ZIP -> no area\n");
}

TEST(ScanTosserLogTest, ReadErrorsAreNoEndOfFile) {
  const std::string log =
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n";
  {
    Board b;
    // The failure falls inside the first line, before any entry has been read whole.
    b.host.FailReadsOf("TOSS.LOG", 10);
    const TosserScanResult r = b.Scan(log, "SEAL");
    // The result names the file that failed, which lets the caller tell a bad log from a bad area
    // file.
    EXPECT_EQ(r.read_failed, "TOSS.LOG");
    EXPECT_EQ(b.host.out, "");  // the run reports it
  }
  {
    Board b;
    b.host.FailReadsOf("FAREA.DAT", 0);
    const TosserScanResult r = b.Scan(log, "SEAL");
    // Even a failure at the very first byte is a read error, so the area file must not be reported
    // as missing.
    EXPECT_EQ(r.read_failed, "FAREA.DAT");
    EXPECT_FALSE(r.area_file_missing);
    EXPECT_EQ(b.host.out, "");
  }
}

// Garbage does not stop the scan: NUL bytes, every other byte value
// (Ctrl-Z among them: with lines after it, it only ends a line), lines far
// longer than a line holds.
TEST(ScanTosserLogTest, SurvivesBinaryGarbageAndHugeLines) {
  Board b;
  std::string log;
  log += std::string(100000, 'x') + "\n";
  // The length is given because the literal holds a NUL, at which the constructor without a length
  // would stop. The 53 bytes are 23 up to the text, 10 for "ACCEPTING ", the NUL, 5 for the name,
  // a blank and 13 for the directory.
  log += std::string("! 19 Dec 04:12:33 SEAL ACCEPTING \0A.ZIP D:\\FILES\\NEWS",
                     53) +
         "\n";
  // Cut at 255 characters, this line keeps 216 of its 400 Ds as the directory.
  log += Line('!', "SEAL", "ACCEPTING A.ZIP " + std::string(400, 'D')) + "\n";
  for (int c = 0; c < 256; ++c) {
    // CR and LF would split the line instead of being part of its text.
    if (c != '\r' && c != '\n') {
      // A run of 30 equal letters is one word, so it serves as both file name and directory; a run
      // of blanks leaves no word at all.
      log += Line('!', "SEAL",
                  "ACCEPTING " + std::string(30, static_cast<char>(c))) +
             "\n";
    }
  }
  // A line cut at 255 characters: its directory is what the cut leaves.
  log += Line('!', "SEAL",
              "ACCEPTING B.ZIP D:\\FILES\\NEWS " + std::string(300, 'Q')) +
         "\n";
  // A valid line after all the garbage shows that the scan got this far.
  log += Line('!', "SEAL", "ACCEPTING C.ZIP D:\\FILES\\UTILS") + "\n";
  const TosserScanResult r = b.Scan(log, "SEAL");
  // NEWS comes from the line with the NUL, which therefore does not end a line. B.ZIP adds
  // nothing, since its last word is the 202 Qs that the cut leaves.
  EXPECT_THAT(b.list.Names(), ElementsAre("NEWS", "UTILS"));
  EXPECT_EQ(r.scanned_size, log.size());
  EXPECT_TRUE(r.read_failed.empty());
  // Looking up garbage as a directory must not mark the area file as damaged.
  EXPECT_FALSE(r.area_file_damaged);
}

}  // namespace
}  // namespace korvane
