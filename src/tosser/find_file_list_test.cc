/*
 * Checks the directory-to-area lookup from outside: the area name and file list a path gets, the
 * trace it writes, and when the cache answers instead of the area file. A fake host supplies the
 * current directory through cwd_ and collects the trace in out_, which is how a test tells a scan
 * from a cache hit. Compiled fixture files come first, then small area files built in memory, then
 * untraced lookups run step by step beside traced ones. Within a test the lookup, its cache and
 * the stream usually live through several calls, so the order of the calls is part of what is
 * tested.
 */
#include "tosser/find_file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/fake_host.h"
#include "testing/fixture.h"
#include "tosser/area_file_writer_test_util.h"

namespace korvane {
namespace {

using test::AreaDatFile;
using test::AreaDatRecord;
using test::FAreaDatArea;
using test::FAreaDatFile;
using test::Fixture;

// ---------------------------------------------------------------------------
// The answers on the area files that the area compiler wrote.

struct FixtureCase {
  // Fixture name given to Fixture(); the test also derives the expected major version from it.
  std::string file;
  std::string path;  // as the tosser log names it
  // Expected area name; empty when no area claims the directory.
  std::string area;
  std::string file_list;  // empty: not checked
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing case, so it must stay in the namespace of FixtureCase.
void PrintTo(const FixtureCase& c, std::ostream* os) {
  *os << c.file << " " << c.path;
}

class FixtureTest : public testing::TestWithParam<FixtureCase> {};

// Each case gets a new lookup and a new stream with no cache open, so the answer comes from
// reading the file and the version starts unset.
TEST_P(FixtureTest, GivesTheArea) {
  const FixtureCase& c = GetParam();
  FakeHost host;
  AreaLookup lookup(host, false);
  AreaFileStream stream(Fixture(c.file));
  // A start value that no case expects, so an expected empty name also proves that the lookup
  // wrote to the string.
  std::string area = "unchanged";
  const std::string list = lookup.FindFileList(c.path, stream, &area);
  EXPECT_EQ(area, c.area);
  if (!c.file_list.empty()) {
    EXPECT_EQ(list, c.file_list);
  }
  // Holds for the unclaimed paths too: searching an intact file without finding the directory must
  // not leave the stream in error.
  EXPECT_EQ(stream.ErrorState(), 0);
  // FArea and MArea files are the 3.x format; a plain Area.Dat holds neither text in its name and
  // must be recognised as 2.x.
  EXPECT_EQ(lookup.maximus_version().major,
            c.file.find("FArea") != std::string::npos ||
                    c.file.find("MArea") != std::string::npos
                ? 3
                : 2);
}

std::vector<FixtureCase> FixtureCases() {
  std::vector<FixtureCase> cases;
  // The same board in both formats, so 3.x and 2.x must give identical answers.
  for (const std::string file : {"dos-style/FArea.Dat", "dos-style/Area.Dat"}) {
    cases.push_back({file, "D:\\FILES\\NEWS\\NEWS.ZIP", "NEWS",
                     "D:\\FILES\\NEWS\\Files.BBS"});
    cases.push_back({file, "D:\\FILES\\UTILS\\UTIL.ZIP", "UTILS",
                     "D:\\FILES\\UTILS\\Files.BBS"});
    // The file list lies outside the download directory, so it has to come from the area's own
    // record and cannot be built from the path.
    cases.push_back({file, "E:\\CDROM\\GAMES\\GAME.ZIP", "CDGAMES",
                     "D:\\MAX\\FLISTS\\CDGAMES.BBS"});
    cases.push_back({file, "D:\\FILES\\NODELIST\\NODELIST.Z01", "fido.NODELIST",
                     "D:\\FILES\\NODELIST\\Files.BBS"});
    // The areas are matched without regard to case.
    cases.push_back(
        {file, "d:\\files\\nodelist\\nodediff.a01", "fido.NODELIST", ""});
    cases.push_back({file, "D:\\FILES\\HAMRADIO\\LOGGING\\LOG.ZIP",
                     "AMATEUR_RADIO_LOGGING_SOFTWARE", ""});
    // No area claims this directory. The default list is then named after the path's directory and
    // ends in "Files.Bbs", while a claimed area without a list of its own gets "Files.BBS"; the
    // spelling tells the two apart.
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
  // A path with forward slashes keeps them in the file list name.
  cases.push_back({linux_farea, "/var/max/files/linux/kernel.tar.gz", "LINUX",
                   "/var/max/files/linux/Files.BBS"});
  cases.push_back({"linux/Area.Dat", "/var/max/files/linux/kernel.tar.gz",
                   "LINUX", "/var/max/files/linux/Files.BBS"});
  // The message area file must claim none of these, although the first two directories belong to
  // areas in the file area fixture above.
  for (const std::string path :
       {"D:\\FILES\\NEWS\\NEWS.ZIP", "/var/max/files/linux/kernel.tar.gz",
        "/var/max/spool/msgbase/news/NEWS.ZIP", "D:\\FILES\\UPLOAD\\NEW.ZIP"}) {
    cases.push_back({"linux/MArea.Dat", path, "", ""});
  }
  return cases;
}

// The cases are numbered in the order they were added, so inserting one in the middle renames the
// tests after it.
INSTANTIATE_TEST_SUITE_P(Maximus, FixtureTest,
                         testing::ValuesIn(FixtureCases()));

// The counter in the trace shows one number per record examined, so "0, 1, 2" means that the third
// record matched. The searched directory is traced in upper case, while the answer keeps the
// spelling of the area file.
TEST(FixtureTraceTest, LinuxAreaDatRecordsAreReadTo1120Bytes) {
  FakeHost host;
  AreaLookup lookup(host, true);
  AreaFileStream stream(Fixture("linux/Area.Dat"));
  std::string area;
  lookup.FindFileList("/var/max/files/linux/kernel.tar.gz", stream, &area);
  EXPECT_EQ(area, "LINUX");
  EXPECT_EQ(host.out_,
            "FindFileList: Searching /VAR/MAX/FILES/LINUX\n"
            "   Maximus Version 2.2\n"
            "   Record Size :1120\n"
            "0\r1\r2\r"
            "FindFileList: Located Area \"LINUX\" "
            "(/var/max/files/linux/Files.BBS)\n");
}

// ---------------------------------------------------------------------------
// Trace, cache and failure.

class FindFileListTest : public testing::Test {
 protected:
  // Resets area_ before each lookup, so a name left by the previous call cannot pass for an
  // answer.
  std::string Find(const std::string& path, AreaFileStream& stream) {
    area_ = "unchanged";
    return lookup_.FindFileList(path, stream, &area_);
  }
  // Swapping empties the host's buffer, so each call returns just what was traced since the last
  // one.
  std::string TakeTrace() {
    std::string out;
    out.swap(host_.out_);
    return out;
  }

  // Must stay declared before lookup_, which keeps a reference to it: members are built in this
  // order and destroyed in reverse.
  FakeHost host_;
  // The trace is on for every test of this fixture, so they exercise the search that reads the
  // file through; the untraced paths are covered by the QuickPass tests.
  AreaLookup lookup_{host_, true};
  std::string area_;
};

// Three areas, of which only UTILS names its own file list; the others leave it empty and are
// expected to get "Files.BBS" in their download directory.
std::string BoardAreaDat() {
  return AreaDatFile({{"NEWS", "D:\\FILES\\NEWS\\", ""},
                      {"ROOT", "C:\\", ""},
                      {"UTILS", "D:\\FILES\\UTILS\\", "D:\\LISTS\\UTILS.BBS"}});
}

// The same areas in the same order as the 2.x board, so the record counters in the traces can be
// compared. The download paths end in two separators, "\/", yet must still match and yield a list
// name with a single one.
std::string BoardFAreaDat() {
  FAreaDatArea utils{"UTILS", "D:\\FILES\\UTILS\\/", "D:\\LISTS\\UTILS.BBS"};
  // Gives the last area an override entry besides its fixed record.
  utils.entries = 1;
  return FAreaDatFile(
      {{"NEWS", "D:\\FILES\\NEWS\\/"}, {"ROOT", "C:\\/"}, utils});
}

TEST_F(FindFileListTest, TraceOfFoundCachedAndUnclaimed2x) {
  lookup_.OpenFindFileCache();
  AreaFileStream s(BoardAreaDat());
  EXPECT_EQ(Find("D:\\FILES\\UTILS\\A.ZIP", s), "D:\\LISTS\\UTILS.BBS");
  EXPECT_EQ(area_, "UTILS");
  EXPECT_EQ(TakeTrace(),
            "FindFileList: Searching D:\\FILES\\UTILS\n"
            "   Maximus Version 2.2\n"
            "   Record Size :1120\n"
            "0\r1\r2\r"
            "FindFileList: Located Area \"UTILS\" (D:\\LISTS\\UTILS.BBS)\n");
  // Another file of the same directory. The trace is the cache line alone, without a version line:
  // the cache is asked before the area file is read.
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
  AreaFileStream s(BoardFAreaDat());
  EXPECT_EQ(Find("D:\\FILES\\NEWS\\A.ZIP", s), "D:\\FILES\\NEWS\\Files.BBS");
  EXPECT_EQ(area_, "NEWS");
  EXPECT_EQ(TakeTrace(),
            "FindFileList: Searching D:\\FILES\\NEWS\n"
            "   Maximus Version 3.0\n"
            "   Record Size :64\n"
            "0\r"
            "FindFileList: Found:TRUE Returned \"NEWS\" "
            "(D:\\FILES\\NEWS\\Files.BBS)\n");
  // The lower-case spelling must find the entry that the upper-case path stored.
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
  // If the first round had stored the miss, the second would trace a cache hit instead of the full
  // search.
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
  // Both rounds use the same directory, so the cache has to start empty in each; otherwise the 2.x
  // round would be answered with the 60-character name of the 3.x round.
  for (const bool three_x : {true, false}) {
    SCOPED_TRACE(three_x);
    const std::string name = three_x ? name60 : name40;
    AreaFileStream s(three_x ? FAreaDatFile({{name, "D:\\FILES\\LONG"}})
                             : AreaDatFile({{name, "D:\\FILES\\LONG", ""}}));
    lookup_.OpenFindFileCache();
    Find("D:\\FILES\\LONG\\A.ZIP", s);
    EXPECT_EQ(area_, name);
    // The quote followed by " (" occurs in the line of a completed search; a cache hit ends in a
    // quote and a full stop, so this cannot match one.
    EXPECT_NE(TakeTrace().find("\"" + name + "\" ("), std::string::npos);
    Find("D:\\FILES\\LONG\\B.ZIP", s);
    EXPECT_EQ(area_, name);
    EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"" + name + "\".\n");
    lookup_.CloseFindFileCache();
  }
}

TEST_F(FindFileListTest, RootOfADrive) {
  for (const std::string& image : {BoardAreaDat(), BoardFAreaDat()}) {
    AreaFileStream s(image);
    EXPECT_EQ(Find("C:\\NEW.ZIP", s), "C:\\Files.BBS");
    EXPECT_EQ(area_, "ROOT");
    // rfind with position 0 can match only at the start, so this means "begins with". The root is
    // searched as "C:", without its separator, and must still match the areas stored as "C:\" and
    // "C:\/".
    EXPECT_EQ(TakeTrace().rfind("FindFileList: Searching C:\n", 0), 0u);
  }
}

TEST_F(FindFileListTest, CacheIgnoresTheCaseOfDirectories) {
  host_.cwd_ = "/srv/files/";
  lookup_.OpenFindFileCache();
  AreaFileStream s(FAreaDatFile({{"LINUX", "/srv/files/linux/"}}));
  EXPECT_EQ(Find("/srv/Files/Linux/a.tgz", s), "/srv/files/linux/Files.BBS");
  EXPECT_EQ(area_, "LINUX");
  EXPECT_EQ(TakeTrace().rfind("FindFileList: Searching /SRV/FILES/LINUX\n", 0),
            0u);
  // A third spelling of the directory; a cache keyed by the text as written would miss here.
  EXPECT_EQ(Find("/SRV/files/linux/b.tgz", s), "/srv/files/linux/Files.BBS");
  EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"LINUX\".\n");
  // A relative path is taken from the current directory.
  EXPECT_EQ(Find("linux/c.tgz", s), "/srv/files/linux/Files.BBS");
  EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"LINUX\".\n");
}

// Where the host's paths are DOS paths (Windows), relative and rooted paths
// of the log are expanded from the current directory's drive form.
TEST_F(FindFileListTest, HostPathsFromADriveFormCurrentDirectory) {
  host_.cwd_ = "C:\\Bbs\\";
  lookup_.OpenFindFileCache();
  AreaFileStream s(FAreaDatFile({{"NEWS", "C:\\FILES\\NEWS\\"},
                                 {"LOCAL", "C:\\BBS\\LOCAL"}}));
  // A rooted path takes only the drive from the current directory: "\Files\News" becomes
  // "C:\Files\News".
  EXPECT_EQ(Find("\\Files\\News\\a.zip", s), "C:\\FILES\\NEWS\\Files.BBS");
  EXPECT_EQ(area_, "NEWS");
  EXPECT_EQ(Find("local\\b.zip", s), "C:\\BBS\\LOCAL\\Files.BBS");
  EXPECT_EQ(area_, "LOCAL");
  // From "C:\Bbs" the ".." leads to "C:\", then "files/news" is appended, so mixed separators and
  // ".." have to be resolved before the comparison.
  EXPECT_EQ(Find("..\\files/news/c.zip", s), "C:\\FILES\\NEWS\\Files.BBS");
  EXPECT_EQ(area_, "NEWS");
  // An unclaimed directory gets a DOS-form default file list.
  EXPECT_EQ(Find("\\ELSEWHERE\\d.zip", s), "C:\\ELSEWHERE\\Files.Bbs");
  EXPECT_EQ(area_, "");
}

TEST_F(FindFileListTest, FailedStreamAnswersEmptyButTheCacheStillAnswers) {
  for (const bool three_x : {false, true}) {
    SCOPED_TRACE(three_x);
    std::string image = three_x ? BoardFAreaDat() : BoardAreaDat();
    // Dropping one byte leaves NEWS and ROOT whole and damages only UTILS, so the stream stays
    // good until a search gets as far as the last area.
    image.pop_back();  // the last area is cut short
    lookup_.OpenFindFileCache();
    AreaFileStream s(image);
    // NEWS is the first area, so this search ends before the cut and puts the directory into the
    // cache.
    EXPECT_EQ(Find("D:\\FILES\\NEWS\\A.ZIP", s), "D:\\FILES\\NEWS\\Files.BBS");
    // Reading to the end fails the stream.
    EXPECT_EQ(Find("D:\\FILES\\UPLOAD\\A.ZIP", s),
              "D:\\FILES\\UPLOAD\\Files.Bbs");
    EXPECT_EQ(area_, "");
    EXPECT_NE(s.ErrorState(), 0);
    TakeTrace();
    for (int i = 0; i < 2; ++i) {  // never cached
      // ROOT is intact in the file, but the stream has already failed, so the answer is empty. The
      // trace stops after the version, which is the one kept from the earlier search, and shows no
      // record size.
      EXPECT_EQ(Find("C:\\NEW.ZIP", s), "");
      EXPECT_EQ(area_, "");
      EXPECT_EQ(TakeTrace(), "FindFileList: Searching C:\n   Maximus Version " +
                                 std::string(three_x ? "3.0" : "2.2") + "\n");
    }
    // Still answered because the cache is consulted before the state of the stream matters.
    EXPECT_EQ(Find("D:\\FILES\\NEWS\\B.ZIP", s), "D:\\FILES\\NEWS\\Files.BBS");
    EXPECT_EQ(area_, "NEWS");
    EXPECT_EQ(TakeTrace(), "FindFileList: Cache Hit! \"NEWS\".\n");
    lookup_.CloseFindFileCache();
  }
}

TEST_F(FindFileListTest, ClosedCacheScansEveryTime) {
  AreaFileStream s(BoardAreaDat());
  // No cache has been opened yet, so the second round must search just like the first.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Find("D:\\FILES\\NEWS\\A.ZIP", s), "D:\\FILES\\NEWS\\Files.BBS");
    EXPECT_EQ(area_, "NEWS");
    EXPECT_EQ(TakeTrace().rfind("FindFileList: Searching ", 0), 0u);
  }
  lookup_.OpenFindFileCache();
  Find("D:\\FILES\\NEWS\\A.ZIP", s);
  lookup_.OpenFindFileCache();  // opening again starts empty
  Find("D:\\FILES\\NEWS\\A.ZIP", s);
  // This trace covers both lookups since line-up of the second opening; a hit would mean that
  // reopening had kept the first entry.
  EXPECT_EQ(TakeTrace().find("Cache Hit"), std::string::npos);
  lookup_.CloseFindFileCache();
  Find("D:\\FILES\\NEWS\\A.ZIP", s);
  EXPECT_EQ(TakeTrace().find("Cache Hit"), std::string::npos);
}

TEST_F(FindFileListTest, UnknownSignatureKeepsTheVersion) {
  std::string image = BoardFAreaDat();
  // Damages the signature at the start of the file and leaves the header and records as they were.
  image[0] = 'X';
  AreaFileStream unknown(image);
  // At the start of the run: 0.0, read as a 2.x file.
  Find("D:\\FILES\\NEWS\\A.ZIP", unknown);
  EXPECT_EQ(area_, "");
  EXPECT_NE(TakeTrace().find("   Maximus Version 0.0\n   Record Size :64\n"),
            std::string::npos);
  // A good 3.x file read by the same lookup sets its version to 3.0, which then decides how the
  // next unrecognised file is read.
  AreaFileStream good(BoardFAreaDat());
  Find("D:\\FILES\\NEWS\\A.ZIP", good);
  TakeTrace();
  AreaFileStream again(image);
  // The same damaged bytes that gave no area before now give NEWS, because the version is kept in
  // the lookup and not in the stream.
  Find("D:\\FILES\\NEWS\\A.ZIP", again);
  EXPECT_EQ(area_, "NEWS");
  EXPECT_NE(TakeTrace().find("   Maximus Version 3.0\n"), std::string::npos);
}

TEST(FindFileCacheTest, AFullCacheKeepsNoMoreButStillAnswers) {
  FakeHost host;
  AreaLookup lookup(host, true);
  lookup.OpenFindFileCache();
  AreaFileStream s(AreaDatFile({{"NEWS", "D:\\NEWS", ""}}));
  std::string area;
  // In ascending order, so that filling the cache stays quick.
  const auto dir = [](std::size_t i) {
    // Adding 100000 gives the numbers equal length, so text order follows the index: 99 becomes
    // 100099 and 100 becomes 100100, where plain "99" would sort after "100".
    return "D:\\D" + std::to_string(100000 + i) + "\\F.ZIP";
  };
  // These directories are unclaimed. That fills the cache only because a 2.x file is used, whose
  // misses are stored; 3.x misses are not.
  for (std::size_t i = 0; i < kFindFileCacheCapacity; ++i) {
    lookup.FindFileList(dir(i), s, &area);
  }
  host.out_.clear();
  // Cached directories still answer from the cache.
  lookup.FindFileList(dir(77), s, &area);
  EXPECT_EQ(host.out_, "FindFileList: Cache Hit! \"\".\n");
  // A new directory is searched and answered, but not kept: the next file
  // of it is searched again.
  for (int i = 0; i < 2; ++i) {
    host.out_.clear();
    area = "stale";
    EXPECT_EQ(lookup.FindFileList("D:\\NEWS\\F.ZIP", s, &area),
              "D:\\NEWS\\Files.BBS");
    EXPECT_EQ(area, "NEWS");
    EXPECT_EQ(host.out_.rfind("FindFileList: Searching D:\\NEWS\n", 0), 0u)
        << host.out_;
  }
}

// ---------------------------------------------------------------------------
// The quick paths: a pass without a trace answers from the path texts it has
// seen and from an index of the area file. Every step must give what the
// traced lookup gives, which reads the file through each time, and leave the
// stream alike.

struct PassCase {
  // Also the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  std::string name;
  std::string image;
  std::vector<std::string> paths;  // "" ends the pass and opens the next
};

// Prints the name alone; the image is binary and would flood a failure message.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class QuickPassTest : public testing::TestWithParam<PassCase> {};

// Runs an untraced and a traced lookup over the same steps, each with its own host and stream so
// that neither disturbs the other. Only agreement is checked, not a fixed answer, so a fault
// common to both would go unnoticed here.
TEST_P(QuickPassTest, AnswersAsTheFullSearch) {
  const PassCase& c = GetParam();
  FakeHost quick_host;
  FakeHost full_host;
  quick_host.cwd_ = full_host.cwd_ = "/srv/files/";
  AreaLookup quick(quick_host, false);
  AreaLookup full(full_host, true);
  AreaFileStream quick_stream(c.image);
  AreaFileStream full_stream(c.image);
  quick.OpenFindFileCache();
  full.OpenFindFileCache();
  for (const std::string& path : c.paths) {
    SCOPED_TRACE(path);
    if (path.empty()) {
      quick.OpenFindFileCache();
      full.OpenFindFileCache();
      continue;
    }
    // The two start values differ, so the names cannot compare equal if neither lookup writes one.
    std::string quick_area = "a";
    std::string full_area = "b";
    EXPECT_EQ(quick.FindFileList(path, quick_stream, &quick_area),
              full.FindFileList(path, full_stream, &full_area));
    EXPECT_EQ(quick_area, full_area);
    EXPECT_EQ(quick_stream.ErrorState(), full_stream.ErrorState());
    // An answer from the index must still leave the stream where a full search would, since later
    // steps depend on its state and position.
    EXPECT_EQ(quick_stream.Position(), full_stream.Position());
    EXPECT_EQ(quick.maximus_version().major, full.maximus_version().major);
    EXPECT_EQ(quick.maximus_version().minor, full.maximus_version().minor);
  }
  // Confirms that this side really ran without a trace.
  EXPECT_EQ(quick_host.out_, "");
}

std::vector<PassCase> PassCases() {
  // Repeats directories in other spellings, then adds forms whose last part is no plain file name:
  // drive-relative, "..", ".", an empty name and network roots. After the empty step, a claimed
  // and an unclaimed directory are asked for again in a new pass.
  const std::vector<std::string> board_paths = {
      "D:\\FILES\\UTILS\\A.ZIP", "d:\\files\\utils\\B.ZIP",
      "D:\\FILES\\UPLOAD\\A.ZIP", "D:\\FILES\\UPLOAD\\B.ZIP",
      "D:\\FILES\\NEWS\\A.ZIP", "D:/Files/News/C.ZIP", "C:\\NEW.ZIP",
      "C:NEW.ZIP", "D:\\FILES\\NEWS\\..", "D:\\FILES\\NEWS\\.",
      "D:\\FILES\\NEWS\\", "D:\\FILES\\NEWS\\X\\..\\Y.ZIP",
      "\\\\SRV\\FILES", "\\\\SRV\\FILES\\A.ZIP", "\\\\srv\\files\\B.ZIP",
      "", "D:\\FILES\\UPLOAD\\C.ZIP", "D:\\FILES\\NEWS\\D.ZIP"};
  std::vector<PassCase> cases = {
      {"Board2x", BoardAreaDat(), board_paths},
      {"Board3x", BoardFAreaDat(), board_paths},
  };
  // Cut short: the area file fails when a search first reads to its end,
  // and a search after that answers only from the cache.
  for (const bool three_x : {false, true}) {
    std::string image = three_x ? BoardFAreaDat() : BoardAreaDat();
    image.pop_back();
    // The second path reads to the cut and fails the stream. NEWS can then come from the cache,
    // but UTILS was not asked for before. The empty step drops the cache while the stream stays
    // failed, so NEWS is looked up once more without either.
    cases.push_back({three_x ? "CutShort3x" : "CutShort2x", image,
                     {"D:\\FILES\\NEWS\\A.ZIP", "D:\\FILES\\UPLOAD\\A.ZIP",
                      "D:\\FILES\\NEWS\\B.ZIP", "D:\\FILES\\UTILS\\A.ZIP",
                      "d:\\files\\news\\C.ZIP", "", "D:\\FILES\\NEWS\\D.ZIP",
                      "C:\\NEW.ZIP"}});
  }
  // Too short for the header: the first search fails the stream.
  cases.push_back({"NoHeader", "ADA", {"D:\\A.ZIP", "D:\\B.ZIP", "", "D:\\C"}});
  // The same download path twice: the first area wins; a path with two
  // trailing separators matches with either removed.
  cases.push_back(
      {"FirstAreaWins",
       FAreaDatFile({{"ONE", "D:\\DUP\\\\"}, {"TWO", "D:\\DUP"},
                     {"SLASHES", "/"}, {"NETWORK", "\\\\/"}}),
       {"D:\\DUP\\A.ZIP", "/A.ZIP", "D:\\DUP\\\\B.ZIP", "\\\\",
        "\\\\."}});
  // A record size of zero: the first record never moves the stream on.
  cases.push_back({"ZeroRecordSize",
                   AreaDatFile({{"NEWS", "D:\\NEWS", ""}}, 0) + "junk",
                   {"D:\\NEWS\\A.ZIP", "D:\\OTHER\\A.ZIP"}});
  // A length field that skips past the end fails the stream, yet the record
  // just read is still examined.
  AreaDatRecord skip{"SKIP", "D:\\SKIP", ""};
  skip.length = 4000;
  cases.push_back({"SkipPastTheEnd2x",
                   AreaDatFile({{"NEWS", "D:\\NEWS", ""}, skip}),
                   {"D:\\SKIP\\A.ZIP", "D:\\NEWS\\A.ZIP", "D:\\NONE\\A.ZIP"}});
  // The same file, but the unclaimed directory is asked for first, so the whole file has been
  // walked and the stream has failed before SKIP is looked for.
  cases.push_back({"SkipPastTheEndUnclaimed2x",
                   AreaDatFile({{"NEWS", "D:\\NEWS", ""}, skip}),
                   {"D:\\NONE\\A.ZIP", "D:\\SKIP\\A.ZIP", "D:\\NEWS\\A.ZIP"}});
  // 12-byte override entries, as the Linux build writes them; a heap that
  // runs past the end of the file.
  FAreaDatArea linux_area{"LINUX", "/srv/files/linux/"};
  // Two entries of 12 bytes take 24 bytes, and NEWS is listed after this area, so reaching it
  // depends on using the entry size of the file.
  linux_area.entries = 2;
  FAreaDatArea cut{"CUT", "/srv/files/cut/"};
  // Claims a larger heap than the file holds; the area is last, so NEWS before it can still be
  // read.
  cut.heap_size = 500;
  cases.push_back(
      {"Entries12", FAreaDatFile({linux_area, {"NEWS", "/srv/files/news"}},
                                 {.entry_size = 12}),
       {"/srv/files/news/a.zip", "news/b.zip", "/SRV/FILES/LINUX/c.tgz",
        "linux/d.tgz", "./linux/../linux/e.tgz", "x.zip"}});
  cases.push_back({"HeapPastTheEnd",
                   FAreaDatFile({{"NEWS", "/srv/files/news"}, cut}),
                   {"/srv/files/cut/a.zip", "news/a.zip", "cut/b.zip"}});
  // Odd record sizes.
  cases.push_back({"OddRecordSize2x",
                   AreaDatFile({{"NEWS", "D:\\NEWS", ""},
                                {"UTILS", "D:\\UTILS", "D:\\U.BBS"}},
                               721),
                   {"D:\\UTILS\\A.ZIP", "D:\\NEWS\\A.ZIP", "D:\\X\\A.ZIP"}});
  cases.push_back({"OddRecordSize3x",
                   FAreaDatFile({{"NEWS", "D:\\NEWS"}, {"UTILS", "D:\\UTILS"}},
                                {.fixed_size = 33}),
                   {"D:\\UTILS\\A.ZIP", "D:\\NEWS\\A.ZIP", "D:\\X\\A.ZIP"}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Passes, QuickPassTest, testing::ValuesIn(PassCases()),
                         [](const testing::TestParamInfo<PassCase>& info) {
                           return info.param.name;
                         });

// Answers that a path text remembered from an earlier lookup must not give.
TEST(QuickPathTextTest, OnlyPlainFileNamesShareTheirDirectory) {
  FakeHost host;
  AreaLookup lookup(host, false);
  lookup.OpenFindFileCache();
  AreaFileStream s(AreaDatFile({{"NEWS", "D:\\FILES\\NEWS", ""},
                                {"FILES", "D:\\FILES", ""},
                                {"SHARE", "\\\\SRV\\FILES", ""},
                                {"SERVER", "\\\\SRV\\A.ZIP", ""}}));
  std::string area;
  EXPECT_EQ(lookup.FindFileList("D:\\FILES\\NEWS\\A.ZIP", s, &area),
            "D:\\FILES\\NEWS\\Files.BBS");
  EXPECT_EQ(area, "NEWS");
  // ".." leaves the directory, "." and an empty name name it themselves.
  lookup.FindFileList("D:\\FILES\\NEWS\\..", s, &area);
  // "D:\FILES\NEWS\.." is "D:\FILES", whose directory is the root of D:, and no area claims that.
  EXPECT_EQ(area, "");
  lookup.FindFileList("D:\\FILES\\NEWS\\X\\..", s, &area);
  // "NEWS\X\.." is NEWS itself, so its directory is "D:\FILES". The trailing separator below leads
  // to the same result.
  EXPECT_EQ(area, "FILES");
  lookup.FindFileList("D:\\FILES\\NEWS\\", s, &area);
  EXPECT_EQ(area, "FILES");
  // The special forms in between must not have replaced what is remembered for the plain NEWS
  // directory.
  lookup.FindFileList("D:\\FILES\\NEWS\\B.ZIP", s, &area);
  EXPECT_EQ(area, "NEWS");
  // A network path's first two names are its root.
  lookup.FindFileList("\\\\SRV\\FILES\\A.ZIP", s, &area);
  EXPECT_EQ(area, "SHARE");
  // The server and "A.ZIP" together form the root here, so "A.ZIP" is not split off as a file name
  // and the directory is the whole path.
  lookup.FindFileList("\\\\SRV\\A.ZIP", s, &area);
  EXPECT_EQ(area, "SERVER");
}

// The area-name-only lookup answers, traces and caches as FindFileList,
// also for paths without a separator (drive-relative and bare names), whose
// directory the path library finds.
TEST(QuickPathTextTest, AreaNameOnlyLookupAnswersAsFindFileList) {
  const std::string image = AreaDatFile({{"NEWS", "D:\\FILES\\NEWS", ""},
                                         {"ROOT", "C:\\", ""},
                                         {"HOME", "/srv/files", ""}});
  FakeHost list_host;
  FakeHost name_host;
  list_host.cwd_ = name_host.cwd_ = "/srv/files/";
  AreaLookup by_list(list_host, true);
  AreaLookup by_name(name_host, true);
  by_list.OpenFindFileCache();
  by_name.OpenFindFileCache();
  AreaFileStream list_stream(image);
  AreaFileStream name_stream(image);
  for (const char* path :
       {"D:\\FILES\\NEWS\\A.ZIP", "d:/files/news/B.ZIP", "C:A.ZIP",
        "C:B.ZIP", "A.ZIP", "B.ZIP", "D:\\FILES\\NEWS\\..", "D:\\X\\A.ZIP",
        "D:\\X\\B.ZIP"}) {
    std::string list_area = "x";
    std::string name_area = "y";
    by_list.FindFileList(path, list_stream, &list_area);
    by_name.FindAreaName(path, name_stream, &name_area);
    EXPECT_EQ(name_area, list_area) << path;
    // Neither trace is cleared in the loop, so each comparison covers all lookups so far.
    EXPECT_EQ(name_host.out_, list_host.out_) << path;
  }
  // Agreement alone could hide a shared miss, so this checks that "C:B.ZIP" was answered from the
  // entry made for "C:A.ZIP"; the next check does the same for the bare names.
  EXPECT_NE(name_host.out_.find("Cache Hit! \"ROOT\""), std::string::npos)
      << name_host.out_;
  EXPECT_NE(name_host.out_.find("Cache Hit! \"HOME\""), std::string::npos)
      << name_host.out_;
}

// The current directory is asked for once a pass, when a relative host path
// first needs it.
TEST(QuickPathTextTest, CurrentDirectoryIsTakenOncePerPass) {
  FakeHost host;
  host.cwd_ = "/srv/files/";
  AreaLookup lookup(host, false);
  AreaFileStream s(FAreaDatFile(
      {{"NEWS", "/srv/files/news/"}, {"OTHER", "/srv/other/news/"}}));
  std::string area;
  lookup.OpenFindFileCache();
  lookup.FindFileList("/srv/other/news/a.zip", s, &area);
  EXPECT_EQ(area, "OTHER");
  host.cwd_ = "/srv/files/";  // not yet asked for
  EXPECT_EQ(lookup.FindFileList("news/a.zip", s, &area),
            "/srv/files/news/Files.BBS");
  EXPECT_EQ(area, "NEWS");
  // Changed in the middle of the pass. If the directory were asked for again, "news/b.zip" would
  // fall under "/srv/other/news" and give OTHER.
  host.cwd_ = "/srv/other/";
  lookup.FindFileList("news/b.zip", s, &area);
  EXPECT_EQ(area, "NEWS");
  // A spelling not seen before in this pass, so it has to be expanded afresh, and that must use
  // the kept directory as well.
  lookup.FindFileList("./news/../news/c.zip", s, &area);
  EXPECT_EQ(area, "NEWS");
  lookup.OpenFindFileCache();  // the next pass asks again
  lookup.FindFileList("news/d.zip", s, &area);
  EXPECT_EQ(area, "OTHER");
}

}  // namespace
}  // namespace korvane
