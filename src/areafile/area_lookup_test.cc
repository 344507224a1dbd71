/*
 * Checks the area name and file list that AreaLookup gives for a file's path, on area files of the
 * 2.x and 3.x layouts. The first suites compare answers on stored fixture files, while the later
 * ones build small images in memory, sometimes cut short or altered, and mostly compare the trace
 * text as well. The FindFileListTest fixture holds one AreaLookup with tracing on, so its cache
 * and the version it last read carry over from one lookup to the next within a test. Its tests
 * therefore depend on the order of their lookups, and they empty the host's output between steps
 * to see the trace of one step alone.
 */
#include "areafile/area_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "areafile/area_file_writer_test_util.h"
#include "areafile/area_lookup_test_util.h"
#include "os/fake_host.h"
#include "testing/fixture.h"

namespace korvane {
namespace {

using test::AreaDatFile;
using test::FAreaDatFile;
using test::Fixture;
using test::LookupBoardAreaDat;
using test::LookupBoardFAreaDat;

// ---------------------------------------------------------------------------
// The answers on the area files that the area compiler wrote.

struct FixtureCase {
  std::string file;
  std::string path;  // as the tosser log names it
  // Empty when no area is expected to claim the directory.
  std::string area;
  std::string file_list;  // empty: not checked
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in a failure
// message, so it must stay in the namespace of FixtureCase.
void PrintTo(const FixtureCase& c, std::ostream* os) {
  *os << c.file << " " << c.path;
}

class FixtureTest : public testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, GivesTheArea) {
  const FixtureCase& c = GetParam();
  FakeHost host;
  AreaLookup lookup(host, /*debug_trace=*/false);
  AreaFile file(Fixture(c.file));
  // A value that no case expects, so a lookup that leaves the output untouched fails even where
  // the expected area is empty.
  std::string area = "unchanged";
  const std::string list = lookup.FindFileList(c.path, file, &area);
  EXPECT_EQ(area, c.area);
  if (!c.file_list.empty()) {
    EXPECT_EQ(list, c.file_list);
  }
  // Holds for the unclaimed paths too: reading through to the last record must not count as a
  // failure of the stream.
  EXPECT_EQ(file.Stream().ErrorState(), 0);
  // The expected major version follows from the fixture's file name: FArea and MArea files are
  // 3.x, and a plain Area.Dat is 2.x. The search is case-sensitive, so "dos-style/Area.Dat" does
  // not match "FArea".
  EXPECT_EQ(lookup.Version().major,
            c.file.find("FArea") != std::string::npos ||
                    c.file.find("MArea") != std::string::npos
                ? 3
                : 2);
}

std::vector<FixtureCase> FixtureCases() {
  std::vector<FixtureCase> cases;
  for (const std::string file : {"dos-style/FArea.Dat", "dos-style/Area.Dat"}) {
    cases.push_back({file, "D:\\FILES\\NEWS\\NEWS.ZIP", "NEWS",
                     "D:\\FILES\\NEWS\\Files.BBS"});
    cases.push_back({file, "D:\\FILES\\UTILS\\UTIL.ZIP", "UTILS",
                     "D:\\FILES\\UTILS\\Files.BBS"});
    // This area names a file list of its own outside its download directory, so the answer cannot
    // be built from the path alone.
    cases.push_back({file, "E:\\CDROM\\GAMES\\GAME.ZIP", "CDGAMES",
                     "D:\\MAX\\FLISTS\\CDGAMES.BBS"});
    cases.push_back({file, "D:\\FILES\\NODELIST\\NODELIST.Z01", "fido.NODELIST",
                     "D:\\FILES\\NODELIST\\Files.BBS"});
    // The lower-case path must still match the area. The list is left unchecked.
    cases.push_back(
        {file, "d:\\files\\nodelist\\nodediff.a01", "fido.NODELIST", ""});
    cases.push_back({file, "D:\\FILES\\HAMRADIO\\LOGGING\\LOG.ZIP",
                     "AMATEUR_RADIO_LOGGING_SOFTWARE", ""});
    // Nothing claims this directory. The default list is then spelled Files.Bbs, while a claimed
    // area without a list of its own gives Files.BBS, so the spelling tells the two cases apart.
    cases.push_back({file, "D:\\FILES\\UPLOAD\\NEW.ZIP", "",
                     "D:\\FILES\\UPLOAD\\Files.Bbs"});
  }
  const std::string linux_farea = "linux/FArea.Dat";
  cases.push_back({linux_farea, "D:\\FILES\\NEWS\\NEWS.ZIP", "NEWS",
                   "D:\\FILES\\NEWS\\Files.BBS"});
  cases.push_back({linux_farea, "D:\\FILES\\UTILS\\UTIL.ZIP", "UTILS",
                   "D:\\FILES\\UTILS\\Files.BBS"});
  cases.push_back({linux_farea, "E:\\CDROM\\GAMES\\GAME.ZIP", "CDGAMES",
                   "D:\\MAX\\FLISTS\\CDGAMES.BBS"});
  cases.push_back(
      {linux_farea, "D:\\FILES\\NODELIST\\NODELIST.Z01", "fido.NODELIST", ""});
  cases.push_back({linux_farea, "D:\\FILES\\HAMRADIO\\LOGGING\\LOG.ZIP",
                   "AMATEUR_RADIO_LOGGING_SOFTWARE", ""});
  cases.push_back({linux_farea, "/var/max/files/linux/kernel.tar.gz", "LINUX",
                   "/var/max/files/linux/Files.BBS"});
  cases.push_back({"linux/Area.Dat", "/var/max/files/linux/kernel.tar.gz",
                   "LINUX", "/var/max/files/linux/Files.BBS"});
  for (const std::string path :
       {"D:\\FILES\\NEWS\\NEWS.ZIP", "/var/max/files/linux/kernel.tar.gz",
        "/var/max/spool/msgbase/news/NEWS.ZIP", "D:\\FILES\\UPLOAD\\NEW.ZIP"}) {
    // No area may be reported from this file, whatever the path. The test still expects version 3
    // and a stream without an error.
    cases.push_back({"linux/MArea.Dat", path, "", ""});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Maximus, FixtureTest,
                         testing::ValuesIn(FixtureCases()));

// No cache is opened, so the lookup searches the file. The record numbers 0, 1 and 2 show that the
// third record matched and ended the scan. The searched directory is traced in upper case, but the
// file list keeps the case stored in the area file.
TEST(FixtureTraceTest, LinuxAreaDatRecordsAreReadTo1120Bytes) {
  FakeHost host;
  AreaLookup lookup(host, /*debug_trace=*/true);
  AreaFile file(Fixture("linux/Area.Dat"));
  std::string area;
  lookup.FindFileList("/var/max/files/linux/kernel.tar.gz", file, &area);
  EXPECT_EQ(area, "LINUX");
  EXPECT_EQ(host.out,
            "FindFileList: Searching /VAR/MAX/FILES/LINUX\n"
            "   Maximus Version 2.2\n"
            "   Record Size :1120\n"
            "0\r1\r2\r"
            "FindFileList: Located Area \"LINUX\" "
            "(/var/max/files/linux/Files.BBS)\n");
}

// ---------------------------------------------------------------------------
// A board whose compiler stored download paths as typed, some without a
// root: those are taken from the folder of the area file, Maximus's system
// path, as its rebuild program takes them.

struct BoardArea {
  std::string name;
  std::string typed;   // the download path as typed
  std::string folder;  // the folder the rebuild program rebuilds
};

// Reads the fixture table, one area a line, as three fields parted by tabs: name, typed path and
// folder. The order of the lines is kept, since the test takes the first of several areas on one
// folder as the answer.
std::vector<BoardArea> LinuxBoardAreas() {
  std::vector<BoardArea> areas;
  const std::string tsv = Fixture("linux-board/areas.tsv");
  std::size_t at = 0;
  while (at < tsv.size()) {
    std::size_t end = tsv.find('\n', at);
    // The last line may lack its newline. It then ends with the text, and the next start, one past
    // the size, ends the loop.
    if (end == std::string::npos) {
      end = tsv.size();
    }
    const std::string line = tsv.substr(at, end - at);
    at = end + 1;
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    // Covers a line with no tab as well: tab1 is then npos, tab1 + 1 wraps to 0, and the second
    // search finds nothing either. Blank lines are skipped this way.
    if (tab2 == std::string::npos) {
      continue;
    }
    // For "NEWS", a tab, "files/news" and another tab, tab1 is 4 and tab2 is 15, so the middle
    // field starts at 5 and is 15 - 4 - 1 = 10 characters long.
    areas.push_back({line.substr(0, tab1),
                     line.substr(tab1 + 1, tab2 - tab1 - 1),
                     line.substr(tab2 + 1)});
  }
  return areas;
}

TEST(RelativeDownloadPathTest, EveryFolderOfTheLinuxBoardGivesItsArea) {
  const std::vector<BoardArea> areas = LinuxBoardAreas();
  // An assertion that stops the test, because the loops below would check nothing if the table
  // came out empty.
  ASSERT_EQ(areas.size(), 30u);
  // Both ways of answering: the index of a pass, and the scan of a trace.
  for (const bool trace : {false, true}) {
    SCOPED_TRACE(trace ? "scan" : "index");
    FakeHost host;
    AreaLookup lookup(host, trace);
    AreaFileStream stream(Fixture("linux-board/farea.dat"));
    // The folder is set on the stream before the stream moves into the AreaFile, so it is in place
    // before the first lookup.
    stream.SetFolder("/var/max/bbs/");
    AreaFile file(std::move(stream));
    lookup.OpenFindFileCache();
    int relative = 0;
    for (const BoardArea& area : areas) {
      relative += area.typed[0] != '/' ? 1 : 0;
      // Two areas on one folder: the first one is the answer.
      std::string expected = area.name;
      // Looks for the first area in the table with the same folder, which may be this one. Areas
      // that share a folder must therefore stand in the table in the same order as in the area
      // file.
      for (const BoardArea& other : areas) {
        if (other.folder == area.folder) {
          expected = other.name;
          break;
        }
      }
      std::string name;
      const std::string list =
          lookup.FindFileList(area.folder + "/NEW.ZIP", file, &name);
      EXPECT_EQ(name, expected) << area.folder;
      EXPECT_EQ(list, area.folder + "/Files.BBS") << area.folder;
    }
    // Makes sure that the fixture still holds areas typed without a leading slash. Without them
    // the test would pass and never try the folder of the area file.
    EXPECT_EQ(relative, 2);
    lookup.CloseFindFileCache();
    EXPECT_EQ(file.Stream().ErrorState(), 0);
  }
}

TEST(RelativeDownloadPathTest, OnlyPathsWithoutARootAreTakenFromTheFolder) {
  struct Case {
    std::string stored;
    std::string looked_up;  // a file's path in the log
    bool found;
  };
  const std::vector<Case> cases = {
      {"files/news", "/srv/bbs/files/news/A.ZIP", true},
      {"./files/../files/news/", "/srv/bbs/files/news/A.ZIP", true},
      {"files\\news", "/srv/bbs/files/news/A.ZIP", true},
      {"files/news", "/work/files/news/A.ZIP", false},  // not the cwd
      {"/files/news", "/srv/bbs/files/news/A.ZIP", false},
      {"/files/news", "/files/news/A.ZIP", true},
      {"D:FILES\\NEWS", "D:\\FILES\\NEWS\\A.ZIP", false},  // as stored
      {"\\\\SRV\\FILES\\NEWS", "\\\\SRV\\FILES\\NEWS\\A.ZIP", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored + " " + c.looked_up);
    // Each case runs on both layouts, with a new lookup and no cache opened, so no answer can come
    // from an earlier case.
    for (const bool three_x : {false, true}) {
      FakeHost host;
      AreaLookup lookup(host, /*debug_trace=*/false);
      AreaFileStream stream(three_x ? FAreaDatFile({{"NEWS", c.stored}})
                                    : AreaDatFile({{"NEWS", c.stored, ""}}));
      stream.SetFolder("/srv/bbs/");
      AreaFile file(std::move(stream));
      std::string name;
      lookup.FindFileList(c.looked_up, file, &name);
      EXPECT_EQ(name, c.found ? "NEWS" : "");
    }
  }
}

// ---------------------------------------------------------------------------
// Trace, cache and failure.

class FindFileListTest : public testing::Test {
 protected:
  // Looks path up and leaves the area name in area_. The marker set first keeps the name from an
  // earlier lookup from passing for a new answer.
  std::string Find(const std::string& path, AreaFile& file) {
    area_ = "unchanged";
    return lookup_.FindFileList(path, file, &area_);
  }
  // Returns the trace written since the last call and leaves the host's output empty. The traces
  // of several lookups run together if it is not called between them.
  std::string TakeTrace() {
    std::string out;
    out.swap(host_.out);
    return out;
  }

  FakeHost host_;
  // Built from host_, so it must be declared after it: members are initialized in the order of
  // their declaration. The second argument turns the trace on.
  AreaLookup lookup_{host_, true};
  std::string area_;
};

TEST_F(FindFileListTest, TraceOfFoundCachedAndUnclaimed2x) {
  lookup_.OpenFindFileCache();
  AreaFile s(LookupBoardAreaDat());
  EXPECT_EQ(Find("D:\\FILES\\UTILS\\A.ZIP", s), "D:\\LISTS\\UTILS.BBS");
  EXPECT_EQ(area_, "UTILS");
  // UTILS is the last of the three records, so this trace shows the same record numbers as the
  // search that finds nothing further down.
  EXPECT_EQ(TakeTrace(),
            "FindFileList: Searching D:\\FILES\\UTILS\n"
            "   Maximus Version 2.2\n"
            "   Record Size :1120\n"
            "0\r1\r2\r"
            "FindFileList: Located Area \"UTILS\" (D:\\LISTS\\UTILS.BBS)\n");
  EXPECT_EQ(Find("D:\\FILES\\UTILS\\B.ZIP", s), "D:\\LISTS\\UTILS.BBS");
  EXPECT_EQ(area_, "UTILS");
  EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"UTILS\".\n");

  // An unclaimed 2.x directory is cached too, with the empty name.
  EXPECT_EQ(Find("D:\\FILES\\UPLOAD\\A.ZIP", s),
            "D:\\FILES\\UPLOAD\\Files.Bbs");
  EXPECT_EQ(area_, "");
  EXPECT_EQ(TakeTrace(),
            "FindFileList: Searching D:\\FILES\\UPLOAD\n"
            "   Maximus Version 2.2\n"
            "   Record Size :1120\n"
            "0\r1\r2\r"
            "FindFileList: Located Area \"\" (D:\\FILES\\UPLOAD\\Files.Bbs)\n");
  EXPECT_EQ(Find("D:\\FILES\\UPLOAD\\B.ZIP", s),
            "D:\\FILES\\UPLOAD\\Files.Bbs");
  EXPECT_EQ(area_, "");
  EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"\".\n");
}

TEST_F(FindFileListTest, TraceOfFoundCachedAndUnclaimed3x) {
  lookup_.OpenFindFileCache();
  AreaFile s(LookupBoardFAreaDat());
  EXPECT_EQ(Find("D:\\FILES\\NEWS\\A.ZIP", s), "D:\\FILES\\NEWS\\Files.BBS");
  EXPECT_EQ(area_, "NEWS");
  // Only record 0 is traced, since the scan stops at the first area that claims the directory. A
  // 3.x result also has its own wording, with Found:TRUE or Found:FALSE.
  EXPECT_EQ(TakeTrace(),
            "FindFileList: Searching D:\\FILES\\NEWS\n"
            "   Maximus Version 3.0\n"
            "   Record Size :64\n"
            "0\r"
            "FindFileList: Found:TRUE Returned \"NEWS\" "
            "(D:\\FILES\\NEWS\\Files.BBS)\n");
  EXPECT_EQ(Find("d:\\files\\news\\B.ZIP", s), "D:\\FILES\\NEWS\\Files.BBS");
  EXPECT_EQ(area_, "NEWS");
  EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"NEWS\".\n");

  // An unclaimed 3.x directory is searched again at every lookup.
  const std::string unclaimed =
      "FindFileList: Searching D:\\FILES\\UPLOAD\n"
      "   Maximus Version 3.0\n"
      "   Record Size :64\n"
      "0\r1\r2\r"
      "FindFileList: Found:FALSE Returned \"\" "
      "(D:\\FILES\\UPLOAD\\Files.Bbs)\n";
  // The second round must give the full search trace again although the cache is open, unlike the
  // 2.x case, where an unclaimed directory gives a cache hit.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Find("D:\\FILES\\UPLOAD\\A.ZIP", s),
              "D:\\FILES\\UPLOAD\\Files.Bbs");
    EXPECT_EQ(area_, "");
    EXPECT_EQ(TakeTrace(), unclaimed);
  }
}

// Whole names in the answer, the trace and the cache: a 60-character 3.x
// name and a 40-character 2.x name.
TEST_F(FindFileListTest, LongNamesAreAnsweredTracedAndCachedWhole) {
  const std::string name60(60, 'L');
  const std::string name40(40, 'F');
  for (const bool three_x : {true, false}) {
    SCOPED_TRACE(three_x);
    const std::string name = three_x ? name60 : name40;
    AreaFile s(three_x ? FAreaDatFile({{name, "D:\\FILES\\LONG"}})
                       : AreaDatFile({{name, "D:\\FILES\\LONG", ""}}));
    // Both rounds use the same directory, so the cache must start empty here. Otherwise the second
    // image would be answered with the name from the first.
    lookup_.OpenFindFileCache();
    Find("D:\\FILES\\LONG\\A.ZIP", s);
    EXPECT_EQ(area_, name);
    // The quote, the name, the closing quote and the opening bracket occur in the result lines of
    // both layouts, so one check serves both and a shortened name fails it.
    EXPECT_NE(TakeTrace().find("\"" + name + "\" ("), std::string::npos);
    Find("D:\\FILES\\LONG\\B.ZIP", s);
    EXPECT_EQ(area_, name);
    EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"" + name + "\".\n");
    lookup_.CloseFindFileCache();
  }
}

TEST_F(FindFileListTest, RootOfADrive) {
  for (const std::string& image :
       {LookupBoardAreaDat(), LookupBoardFAreaDat()}) {
    AreaFile s(image);
    // The directory is searched as "C:" without its separator, yet the file list must have it
    // back: "C:\Files.BBS", not "C:Files.BBS".
    EXPECT_EQ(Find("C:\\NEW.ZIP", s), "C:\\Files.BBS");
    EXPECT_EQ(area_, "ROOT");
    // With position 0, rfind can match only at the start of the text, so this tests for a prefix
    // without comparing the rest of the trace.
    EXPECT_EQ(TakeTrace().rfind("FindFileList: Searching C:\n", 0), 0u);
  }
}

TEST_F(FindFileListTest, CacheIgnoresTheCaseOfDirectories) {
  host_.cwd = "/srv/files/";
  lookup_.OpenFindFileCache();
  AreaFile s(FAreaDatFile({{"LINUX", "/srv/files/linux/"}}));
  // The answer has the spelling stored in the area file, not the one in the looked-up path.
  EXPECT_EQ(Find("/srv/Files/Linux/a.tgz", s), "/srv/files/linux/Files.BBS");
  EXPECT_EQ(area_, "LINUX");
  EXPECT_EQ(TakeTrace().rfind("FindFileList: Searching /SRV/FILES/LINUX\n", 0),
            0u);
  EXPECT_EQ(Find("/SRV/files/linux/b.tgz", s), "/srv/files/linux/Files.BBS");
  EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"LINUX\".\n");
  // A relative path is taken from the current directory.
  EXPECT_EQ(Find("linux/c.tgz", s), "/srv/files/linux/Files.BBS");
  EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"LINUX\".\n");
}

// Where the host's paths are DOS paths (Windows), relative and rooted paths
// of the log are expanded from the current directory's drive form.
TEST_F(FindFileListTest, HostPathsFromADriveFormCurrentDirectory) {
  host_.cwd = "C:\\Bbs\\";
  lookup_.OpenFindFileCache();
  AreaFile s(FAreaDatFile(
      {{"NEWS", "C:\\FILES\\NEWS\\"}, {"LOCAL", "C:\\BBS\\LOCAL"}}));
  // A rooted path takes only the drive from the current directory: \Files\News becomes
  // C:\Files\News, with nothing of \Bbs.
  EXPECT_EQ(Find("\\Files\\News\\a.zip", s), "C:\\FILES\\NEWS\\Files.BBS");
  EXPECT_EQ(area_, "NEWS");
  EXPECT_EQ(Find("local\\b.zip", s), "C:\\BBS\\LOCAL\\Files.BBS");
  EXPECT_EQ(area_, "LOCAL");
  EXPECT_EQ(Find("..\\files/news/c.zip", s), "C:\\FILES\\NEWS\\Files.BBS");
  EXPECT_EQ(area_, "NEWS");
  // An unclaimed directory gets a DOS-form default file list.
  EXPECT_EQ(Find("\\ELSEWHERE\\d.zip", s), "C:\\ELSEWHERE\\Files.Bbs");
  EXPECT_EQ(area_, "");
}

TEST_F(FindFileListTest, FailedStreamAnswersEmptyButTheCacheStillAnswers) {
  for (const bool three_x : {false, true}) {
    SCOPED_TRACE(three_x);
    std::string image = three_x ? LookupBoardFAreaDat() : LookupBoardAreaDat();
    image.pop_back();  // the last area is cut short
    lookup_.OpenFindFileCache();
    AreaFile s(image);
    // This area lies before the cut, so it is found while the stream is still good, and its answer
    // enters the cache for the last check of the loop.
    EXPECT_EQ(Find("D:\\FILES\\NEWS\\A.ZIP", s), "D:\\FILES\\NEWS\\Files.BBS");
    // Reading to the end fails the stream.
    EXPECT_EQ(Find("D:\\FILES\\UPLOAD\\A.ZIP", s),
              "D:\\FILES\\UPLOAD\\Files.Bbs");
    EXPECT_EQ(area_, "");
    EXPECT_NE(s.Stream().ErrorState(), 0);
    TakeTrace();
    for (int i = 0; i < 2; ++i) {  // never cached
      EXPECT_EQ(Find("C:\\NEW.ZIP", s), "");
      EXPECT_EQ(area_, "");
      // The trace stops after the version line, with no record size and no record numbers. The
      // version is the one kept from the earlier, successful read of this file.
      EXPECT_EQ(TakeTrace(), "FindFileList: Searching C:\n   Maximus Version " +
                                 std::string(three_x ? "3.0" : "2.2") + "\n");
    }
    // The cache is asked before the stream, so a directory found earlier is still answered after
    // the failure.
    EXPECT_EQ(Find("D:\\FILES\\NEWS\\B.ZIP", s), "D:\\FILES\\NEWS\\Files.BBS");
    EXPECT_EQ(area_, "NEWS");
    EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"NEWS\".\n");
    lookup_.CloseFindFileCache();
  }
}

TEST_F(FindFileListTest, ClosedCacheScansEveryTime) {
  AreaFile s(LookupBoardAreaDat());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Find("D:\\FILES\\NEWS\\A.ZIP", s), "D:\\FILES\\NEWS\\Files.BBS");
    EXPECT_EQ(area_, "NEWS");
    EXPECT_EQ(TakeTrace().rfind("FindFileList: Searching ", 0), 0u);
  }
  lookup_.OpenFindFileCache();
  Find("D:\\FILES\\NEWS\\A.ZIP", s);
  lookup_.OpenFindFileCache();  // opening again starts empty
  Find("D:\\FILES\\NEWS\\A.ZIP", s);
  // Neither of the two lookups above took its trace, so this text holds both, and neither may be a
  // hit.
  EXPECT_EQ(TakeTrace().find("Cache Hit"), std::string::npos);
  lookup_.CloseFindFileCache();
  Find("D:\\FILES\\NEWS\\A.ZIP", s);
  EXPECT_EQ(TakeTrace().find("Cache Hit"), std::string::npos);
}

TEST_F(FindFileListTest, UnknownSignatureKeepsTheVersion) {
  std::string image = LookupBoardFAreaDat();
  // Spoils the signature alone. The records stay intact, so what the lookup finds depends on the
  // version it assumes.
  image[0] = 'X';
  AreaFile unknown(image);
  // At the start of the run: 0.0, read as a 2.x file.
  Find("D:\\FILES\\NEWS\\A.ZIP", unknown);
  // NEWS is in the file, but its 3.x records are not recognized when read as 2.x.
  EXPECT_EQ(area_, "");
  EXPECT_NE(TakeTrace().find("   Maximus Version 0.0\n   Record Size :64\n"),
            std::string::npos);
  AreaFile good(LookupBoardFAreaDat());
  Find("D:\\FILES\\NEWS\\A.ZIP", good);
  TakeTrace();
  AreaFile again(image);
  Find("D:\\FILES\\NEWS\\A.ZIP", again);
  // The same altered image now gives NEWS, because the lookup kept version 3.0 from the good file
  // and reads the records by it.
  EXPECT_EQ(area_, "NEWS");
  EXPECT_NE(TakeTrace().find("   Maximus Version 3.0\n"), std::string::npos);
}

TEST(FindFileCacheTest, AFullCacheKeepsNoMoreButStillAnswers) {
  FakeHost host;
  AreaLookup lookup(host, /*debug_trace=*/true);
  lookup.OpenFindFileCache();
  // A 2.x file on purpose: its unclaimed directories are cached, so the made-up ones below can
  // fill the cache. Those of a 3.x file would not be kept.
  AreaFile s(AreaDatFile({{"NEWS", "D:\\NEWS", ""}}));
  std::string area;
  // In ascending order, so that filling the cache stays quick.
  const auto dir = [](std::size_t i) {
    // Adding 100000 keeps the numbers at six digits for i below 900000, so the order of the texts
    // is the order of the numbers: D100002 comes before D100010, where D2 would come after D10.
    return "D:\\D" + std::to_string(100000 + i) + "\\F.ZIP";
  };
  for (std::size_t i = 0; i < kFindFileCacheCapacity; ++i) {
    lookup.FindFileList(dir(i), s, &area);
  }
  host.out.clear();
  // Cached directories still answer from the cache.
  lookup.FindFileList(dir(77), s, &area);
  EXPECT_EQ(host.out, "FindFileList: Cache Hit! \"\".\n");
  // A new directory is searched and answered, but not kept: the next file
  // of it is searched again.
  for (int i = 0; i < 2; ++i) {
    host.out.clear();
    area = "stale";
    EXPECT_EQ(lookup.FindFileList("D:\\NEWS\\F.ZIP", s, &area),
              "D:\\NEWS\\Files.BBS");
    EXPECT_EQ(area, "NEWS");
    // The second round is the one that matters: a kept directory would give a cache hit there
    // instead of a search.
    EXPECT_EQ(host.out.rfind("FindFileList: Searching D:\\NEWS\n", 0), 0u)
        << host.out;
  }
}

}  // namespace
}  // namespace korvane
