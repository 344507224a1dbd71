#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areafile/area_file_writer_test_util.h"
#include "areafile/area_lookup.h"
#include "areafile/area_lookup_test_util.h"
#include "os/fake_host.h"

namespace korvane {
namespace {

using test::AreaDatFile;
using test::AreaDatRecord;
using test::FAreaDatArea;
using test::FAreaDatFile;
using test::LookupBoardAreaDat;
using test::LookupBoardFAreaDat;

// ---------------------------------------------------------------------------
// The quick paths: a pass without a trace answers from the path texts it has
// seen and from an index of the area file. Every step must give what the
// traced lookup gives, which reads the file through each time, and leave the
// stream alike.

struct PassCase {
  std::string name;
  std::string image;
  std::vector<std::string> paths;  // "" ends the pass and opens the next
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class QuickPassTest : public testing::TestWithParam<PassCase> {};

TEST_P(QuickPassTest, AnswersAsTheFullSearch) {
  const PassCase& c = GetParam();
  FakeHost quick_host;
  FakeHost full_host;
  quick_host.cwd = full_host.cwd = "/srv/files/";
  AreaLookup quick(quick_host, /*debug_trace=*/false);
  AreaLookup full(full_host, /*debug_trace=*/true);
  AreaFile quick_file(c.image);
  AreaFile full_file(c.image);
  quick.OpenFindFileCache();
  full.OpenFindFileCache();
  for (const std::string& path : c.paths) {
    SCOPED_TRACE(path);
    if (path.empty()) {
      quick.OpenFindFileCache();
      full.OpenFindFileCache();
      continue;
    }
    std::string quick_area = "a";
    std::string full_area = "b";
    EXPECT_EQ(quick.FindFileList(path, quick_file, &quick_area),
              full.FindFileList(path, full_file, &full_area));
    EXPECT_EQ(quick_area, full_area);
    EXPECT_EQ(quick_file.Stream().ErrorState(),
              full_file.Stream().ErrorState());
    EXPECT_EQ(quick_file.Stream().Position(), full_file.Stream().Position());
    EXPECT_EQ(quick.Version().major, full.Version().major);
    EXPECT_EQ(quick.Version().minor, full.Version().minor);
  }
  EXPECT_EQ(quick_host.out, "");
}

std::vector<PassCase> PassCases() {
  const std::vector<std::string> board_paths = {"D:\\FILES\\UTILS\\A.ZIP",
                                                "d:\\files\\utils\\B.ZIP",
                                                "D:\\FILES\\UPLOAD\\A.ZIP",
                                                "D:\\FILES\\UPLOAD\\B.ZIP",
                                                "D:\\FILES\\NEWS\\A.ZIP",
                                                "D:/Files/News/C.ZIP",
                                                "C:\\NEW.ZIP",
                                                "C:NEW.ZIP",
                                                "D:\\FILES\\NEWS\\..",
                                                "D:\\FILES\\NEWS\\.",
                                                "D:\\FILES\\NEWS\\",
                                                "D:\\FILES\\NEWS\\X\\..\\Y.ZIP",
                                                "\\\\SRV\\FILES",
                                                "\\\\SRV\\FILES\\A.ZIP",
                                                "\\\\srv\\files\\B.ZIP",
                                                "",
                                                "D:\\FILES\\UPLOAD\\C.ZIP",
                                                "D:\\FILES\\NEWS\\D.ZIP"};
  std::vector<PassCase> cases = {
      {"Board2x", LookupBoardAreaDat(), board_paths},
      {"Board3x", LookupBoardFAreaDat(), board_paths},
  };
  // Cut short: the area file fails when a search first reads to its end,
  // and a search after that answers only from the cache.
  for (const bool three_x : {false, true}) {
    std::string image = three_x ? LookupBoardFAreaDat() : LookupBoardAreaDat();
    image.pop_back();
    cases.push_back({three_x ? "CutShort3x" : "CutShort2x",
                     image,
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
       FAreaDatFile({{"ONE", "D:\\DUP\\\\"},
                     {"TWO", "D:\\DUP"},
                     {"SLASHES", "/"},
                     {"NETWORK", "\\\\/"}}),
       {"D:\\DUP\\A.ZIP", "/A.ZIP", "D:\\DUP\\\\B.ZIP", "\\\\", "\\\\."}});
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
  cases.push_back({"SkipPastTheEndUnclaimed2x",
                   AreaDatFile({{"NEWS", "D:\\NEWS", ""}, skip}),
                   {"D:\\NONE\\A.ZIP", "D:\\SKIP\\A.ZIP", "D:\\NEWS\\A.ZIP"}});
  // 12-byte override entries, as the Linux build writes them; a heap that
  // runs past the end of the file.
  FAreaDatArea linux_area{"LINUX", "/srv/files/linux/"};
  linux_area.entries = 2;
  FAreaDatArea cut{"CUT", "/srv/files/cut/"};
  cut.heap_size = 500;
  cases.push_back(
      {"Entries12",
       FAreaDatFile({linux_area, {"NEWS", "/srv/files/news"}},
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
                         [](const testing::TestParamInfo<PassCase>& c) {
                           return c.param.name;
                         });

// Answers that a path text remembered from an earlier lookup must not give.
TEST(QuickPathTextTest, OnlyPlainFileNamesShareTheirDirectory) {
  FakeHost host;
  AreaLookup lookup(host, /*debug_trace=*/false);
  lookup.OpenFindFileCache();
  AreaFile s(AreaDatFile({{"NEWS", "D:\\FILES\\NEWS", ""},
                          {"FILES", "D:\\FILES", ""},
                          {"SHARE", "\\\\SRV\\FILES", ""},
                          {"SERVER", "\\\\SRV\\A.ZIP", ""}}));
  std::string area;
  EXPECT_EQ(lookup.FindFileList("D:\\FILES\\NEWS\\A.ZIP", s, &area),
            "D:\\FILES\\NEWS\\Files.BBS");
  EXPECT_EQ(area, "NEWS");
  // ".." leaves the directory, "." and an empty name name it themselves.
  lookup.FindFileList("D:\\FILES\\NEWS\\..", s, &area);
  EXPECT_EQ(area, "");
  lookup.FindFileList("D:\\FILES\\NEWS\\X\\..", s, &area);
  EXPECT_EQ(area, "FILES");
  lookup.FindFileList("D:\\FILES\\NEWS\\", s, &area);
  EXPECT_EQ(area, "FILES");
  lookup.FindFileList("D:\\FILES\\NEWS\\B.ZIP", s, &area);
  EXPECT_EQ(area, "NEWS");
  // A network path's first two names are its root.
  lookup.FindFileList("\\\\SRV\\FILES\\A.ZIP", s, &area);
  EXPECT_EQ(area, "SHARE");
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
  list_host.cwd = name_host.cwd = "/srv/files/";
  AreaLookup by_list(list_host, /*debug_trace=*/true);
  AreaLookup by_name(name_host, /*debug_trace=*/true);
  by_list.OpenFindFileCache();
  by_name.OpenFindFileCache();
  AreaFile list_file(image);
  AreaFile name_file(image);
  for (const char* path :
       {"D:\\FILES\\NEWS\\A.ZIP", "d:/files/news/B.ZIP", "C:A.ZIP", "C:B.ZIP",
        "A.ZIP", "B.ZIP", "D:\\FILES\\NEWS\\..", "D:\\X\\A.ZIP",
        "D:\\X\\B.ZIP"}) {
    std::string list_area = "x";
    std::string name_area = "y";
    by_list.FindFileList(path, list_file, &list_area);
    by_name.FindAreaName(path, name_file, &name_area);
    EXPECT_EQ(name_area, list_area) << path;
    EXPECT_EQ(name_host.out, list_host.out) << path;
  }
  EXPECT_NE(name_host.out.find("Cache Hit! \"ROOT\""), std::string::npos)
      << name_host.out;
  EXPECT_NE(name_host.out.find("Cache Hit! \"HOME\""), std::string::npos)
      << name_host.out;
}

// The current directory is asked for once a pass, when a relative host path
// first needs it.
TEST(QuickPathTextTest, CurrentDirectoryIsTakenOncePerPass) {
  FakeHost host;
  host.cwd = "/srv/files/";
  AreaLookup lookup(host, /*debug_trace=*/false);
  AreaFile s(FAreaDatFile(
      {{"NEWS", "/srv/files/news/"}, {"OTHER", "/srv/other/news/"}}));
  std::string area;
  lookup.OpenFindFileCache();
  lookup.FindFileList("/srv/other/news/a.zip", s, &area);
  EXPECT_EQ(area, "OTHER");
  host.cwd = "/srv/files/";  // not yet asked for
  EXPECT_EQ(lookup.FindFileList("news/a.zip", s, &area),
            "/srv/files/news/Files.BBS");
  EXPECT_EQ(area, "NEWS");
  host.cwd = "/srv/other/";
  lookup.FindFileList("news/b.zip", s, &area);
  EXPECT_EQ(area, "NEWS");
  lookup.FindFileList("./news/../news/c.zip", s, &area);
  EXPECT_EQ(area, "NEWS");
  lookup.OpenFindFileCache();  // the next pass asks again
  lookup.FindFileList("news/d.zip", s, &area);
  EXPECT_EQ(area, "OTHER");
}

}  // namespace
}  // namespace korvane
