#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/string_util.h"
#include "tosser/tosser_log.h"
#include "tosser/tosser_log_test_util.h"

namespace korvane {
namespace {

using test::Board;
using test::Line;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ---------------------------------------------------------------------------
// htick's log, read with /TNHTICK.

// An htick line: the level, a blank, the time as the default LogDateFormat
// writes it ("%H:%M:%S " and the blank after it), the message.
std::string Htick(char level, const std::string& message) {
  // The level has to become a std::string first: a char plus a string literal would be pointer
  // arithmetic, not joined text.
  return std::string(1, level) + " 04:12:33  " + message;
}

// Has no level and time in front, so the scan doesn't count it as an htick line: a log of just
// this header and an empty line gives 0 lines.
constexpr char kHtickHeader[] =
    "----------  Wed 25 Oct 2023, htick/lnx 1.9 2023-10-25";

struct HtickCase {
  std::string what;
  std::string log;  // without line ends: each line gets "\n" or "\r\n"
  std::vector<std::string> areas;
  std::int64_t htick_lines;  // htick's header lines
  // Counts a moved file even when no area claims its directory, so it can be larger than the
  // number of areas.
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
       1,
       0,
       ""},
      {"header and empty line", std::string(kHtickHeader) + "\n", {}, 2, 0, ""},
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
       2,
       3,
       "Warning: no file area for /var/spool/pass\n"},
  };
  for (const char* line_end : {"\n", "\r\n"}) {
    for (const HtickCase& c : cases) {
      SCOPED_TRACE(c.what + (line_end[1] == 0 ? " (LF)" : " (CR LF)"));
      // Each log begins as htick begins it, with its header.
      std::string log = std::string(kHtickHeader) + line_end;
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
      EXPECT_THAT(b.list.Names(), ElementsAreArray(c.areas));
      EXPECT_EQ(r.tosser_lines, c.htick_lines);
      EXPECT_EQ(r.accepted_files, c.accepted);
      // No line tells of a received file: no warning about the levels.
      EXPECT_FALSE(r.htick_moves_not_logged);
      EXPECT_EQ(b.host.out, c.out);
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
    EXPECT_THAT(b.list.Names(), ElementsAre("LINUX"));
    // The whole output is compared, so this also shows that no warning follows the entry's
    // message.
    EXPECT_EQ(b.host.out, "Encountered Korvane Scan at 19 Dec 04:12:33\n");
    EXPECT_EQ(r.tosser_lines, 2);
    // The entry sets accepted_files back to 0 and clears the list, which drops NEWS, while
    // logged_files keeps counting: 1 against 2.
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
  // The vector type is spelled out because a bare braced list of such rows has no type the loop
  // could deduce.
  for (const Case& c : std::vector<Case>{
           {"HTICK", {"LINUX"}}, {"HTIC", {"NEWS"}}, {"HTICKS", {}}}) {
    SCOPED_TRACE(c.name);
    Board b;
    b.Scan(log, c.name);
    EXPECT_THAT(b.list.Names(), ElementsAreArray(c.areas));
  }
}

TEST(ScanTosserLogTest, HtickLineKeepsBothLongPaths) {
  // Two paths near their capacity: the destination still reaches the
  // lookup whole.
  const std::string deep = "/srv/files/linux/" + std::string(200, 'd');
  // The source path is 4 + 240 + 6 = 250 characters long and the destination 17 + 200 + 6 = 223.
  const std::string log = Htick('M', "Moved /in/" + std::string(240, 's') +
                                         "/a.tgz to " + deep + "/a.tgz") +
                          "\n";
  Board b(/*debug_trace=*/true);
  b.Scan(log, "HTICK");
  // The directory is looked for in upper case, as the trace writes it. The "\n" after it matters:
  // a directory with characters lost at its end would not match.
  EXPECT_NE(
      b.host.out.find("FindFileList: Searching " + UpperString(deep) + "\n"),
      std::string::npos)
      << b.host.out;
}

}  // namespace
}  // namespace korvane
