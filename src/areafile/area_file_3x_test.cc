#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "areafile/area_file.h"
#include "areafile/area_file_writer_test_util.h"
#include "areafile/area_scan_test_util.h"
#include "os/fake_host.h"

namespace korvane {
namespace {

using test::BoardFAreaDat;
using test::BoardLookups;
using test::ExpectLookups;
using test::FAreaDatArea;
using test::FAreaDatFile;
using test::FAreaDatLayout;
using test::kFound;
using test::kNotFound;
using test::Scan;

// ---------------------------------------------------------------------------
// ScanFAreaDat, through the header as FindFileList reads it.

class ScanFAreaDatTest : public testing::TestWithParam<std::uint32_t> {
 protected:
  FAreaDatLayout Layout(std::uint16_t fixed_size = 64) const {
    FAreaDatLayout l;
    l.fixed_size = fixed_size;
    l.entry_size = GetParam();
    return l;
  }
};

TEST_P(ScanFAreaDatTest, AnswersEveryLookup) {
  ExpectLookups(FAreaDatFile(BoardFAreaDat(), Layout()), BoardLookups());
}

TEST_P(ScanFAreaDatTest, LongFixedRecordsAreReadTo64BytesAndSkipped) {
  const std::string image = FAreaDatFile(BoardFAreaDat(), Layout(100));
  ExpectLookups(image, BoardLookups());
  FakeHost trace;
  Scan(image, "D:\\FILES\\NEWS", &trace);
  EXPECT_EQ(trace.out.substr(0, 19), "   Record Size :64\n");
}

TEST_P(ScanFAreaDatTest, TraceOfFoundAndUnclaimedDirectory) {
  const std::string image = FAreaDatFile(BoardFAreaDat(), Layout());
  FakeHost trace;
  Scan(image, "E:\\CDROM\\GAMES", &trace);
  EXPECT_EQ(trace.out,
            "   Record Size :64\n0\r1\r2\r"
            "FindFileList: Found:TRUE Returned \"CDGAMES\" "
            "(D:\\MAX\\CDGAMES.BBS)\n");
  trace.out.clear();
  Scan(FAreaDatFile({{"A", "D:\\A"}, {"B", "D:\\B"}}, Layout()), "D:\\NONE",
       &trace);
  EXPECT_EQ(trace.out,
            "   Record Size :64\n0\r1\r"
            "FindFileList: Found:FALSE Returned \"\" (D:\\NONE\\Files.Bbs)\n");
}

INSTANTIATE_TEST_SUITE_P(EntrySizes, ScanFAreaDatTest, testing::Values(8, 12),
                         [](const testing::TestParamInfo<std::uint32_t>& i) {
                           return "Entries" + std::to_string(i.param);
                         });

TEST(ScanFAreaDatEdgeTest, HeapOf40BytesWithoutEntries) {
  FAreaDatArea a{"AREA", "D:\\FILES\\AREA\\", ""};
  a.heap_tail = std::string(40 - 21, '\0');
  const std::string image = FAreaDatFile({a});
  ASSERT_EQ(image.size(), 4u + 64 + 40);
  ExpectLookups(image, {{"D:\\FILES\\AREA", kFound, "AREA",
                         "D:\\FILES\\AREA\\Files.BBS"}});
}

TEST(ScanFAreaDatEdgeTest, FixedRecordsShorterThan32BytesUse8ByteEntries) {
  std::vector<FAreaDatArea> areas = BoardFAreaDat();
  FAreaDatLayout layout;
  layout.fixed_size = 24;
  ExpectLookups(FAreaDatFile(areas, layout), BoardLookups());
}

TEST(ScanFAreaDatEdgeTest, HeapStringsStayInsideTheHeap) {
  // Heap: "\0" "NAME\0" "D:\P\0"; offsets 0, 1 and 6.
  FAreaDatArea beyond{"NAME", "D:\\P"};
  beyond.name_offset = 11;  // == K: empty name
  beyond.list_offset = 500;
  FAreaDatArea cut{"NAME", "D:\\Q"};
  cut.heap_size = 10;  // the path loses its terminator: cut at the heap's end
  FAreaDatArea cut_name{"LONGNAME", "D:\\R"};
  cut_name.name_offset = 13;  // inside the path: "R"
  FAreaDatArea no_heap{"X", "D:\\S"};
  no_heap.heap_size = 0;
  no_heap.heap_tail = "";
  ExpectLookups(FAreaDatFile({beyond}),
                {{"D:\\P", kFound, "", "D:\\P\\Files.BBS"}});
  std::string image = FAreaDatFile({cut});
  image.pop_back();
  ExpectLookups(image, {{"D:\\Q", kFound, "NAME", "D:\\Q\\Files.BBS"}});
  ExpectLookups(FAreaDatFile({cut_name}),
                {{"D:\\R", kFound, "R", "D:\\R\\Files.BBS"}});
  FAreaDatArea path_beyond{"NAME", "D:\\P"};
  path_beyond.path_offset = 11;
  ExpectLookups(FAreaDatFile({path_beyond}),
                {{"D:\\P", kNotFound, "", "D:\\P\\Files.Bbs"}});
  // K = 0: no strings at all, so no match.
  std::string bare = FAreaDatFile({no_heap});
  bare.resize(4 + 64);
  ExpectLookups(bare, {{"D:\\S", kNotFound, "", "D:\\S\\Files.Bbs"}});
}

// The name and the file list are read from the heap as PathMatchesDir left
// it: the separators it removed from the download path are gone from every
// string that shares those bytes.
TEST(ScanFAreaDatEdgeTest, StringsSharingTheDownloadPathReadItShortened) {
  // Heap: "\0" then the path "D:\FILES\NEWS\/" at offset 1 (its "\" at
  // 14, its "/" at 15), its terminator at 16, then "OTHER\0" at 17.
  const auto area = [](std::uint16_t name_at, std::uint16_t list_at) {
    FAreaDatArea a{"", "D:\\FILES\\NEWS\\/"};
    a.heap_tail = std::string("OTHER") + '\0';
    a.name_offset = name_at;
    a.list_offset = list_at;
    return a;
  };
  struct Case {
    std::uint16_t name_at;
    std::uint16_t list_at;
    std::string area;
    std::string file_list;
  };
  const std::vector<Case> cases = {
      // A name inside the path runs only to its shortened end.
      {10, 0, "NEWS", "D:\\FILES\\NEWS\\Files.BBS"},
      // The path itself as the name, and as the file list.
      {1, 1, "D:\\FILES\\NEWS", "D:\\FILES\\NEWS"},
      // A name on a removed separator is empty (no area named "\").
      {14, 0, "", "D:\\FILES\\NEWS\\Files.BBS"},
      {15, 15, "", "D:\\FILES\\NEWS\\Files.BBS"},
      // A file list on a removed separator is empty: the default follows.
      {17, 14, "OTHER", "D:\\FILES\\NEWS\\Files.BBS"},
      // Strings beyond the path are not touched.
      {17, 17, "OTHER", "OTHER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name_at);
    SCOPED_TRACE(c.list_at);
    const std::string image = FAreaDatFile({area(c.name_at, c.list_at)});
    ExpectLookups(image, {{"D:\\FILES\\NEWS", kFound, c.area, c.file_list}});
    // A directory that keeps one of the separators shortens less.
    if (c.name_at == 10) {
      ExpectLookups(image, {{"D:\\FILES\\NEWS\\", kFound, "NEWS\\",
                             "D:\\FILES\\NEWS\\\\Files.BBS"}});
    }
    // The index of the file answers exactly as the scan.
    AreaFileStream s(image);
    MaximusVersion v;
    const std::uint16_t size = DetectAreaFileVersion(s, &v);
    const AreaFileIndex index(s, true, size);
    const AreaScanResult r = index.Lookup(s, "D:\\FILES\\NEWS");
    EXPECT_EQ(r.outcome, kFound);
    EXPECT_EQ(r.area_name, c.area);
    EXPECT_EQ(r.file_list, c.file_list);
  }
}

TEST(ScanFAreaDatEdgeTest, TruncatedHeapFailsTheStreamForLaterScans) {
  std::string image = FAreaDatFile(BoardFAreaDat());
  image.resize(image.size() - 3);  // the last area's heap is cut short
  AreaFileStream s(image);
  EXPECT_EQ(Scan(s, "D:\\FILES\\NEWS").outcome, kFound);
  EXPECT_EQ(Scan(s, "C:").outcome, kNotFound);
  EXPECT_NE(s.ErrorState(), 0);
  EXPECT_EQ(Scan(s, "D:\\FILES\\NEWS").outcome, ScanOutcome::kStreamFailed);
}

TEST(ScanFAreaDatEdgeTest, SkipBeyondTheEndDoesNotFailButTheHeapReadDoes) {
  FAreaDatArea huge{"HUGE", "D:\\H"};
  huge.length = 65535;
  AreaFileStream s(FAreaDatFile({{"A", "D:\\A"}, huge, {"B", "D:\\B"}}));
  EXPECT_EQ(Scan(s, "D:\\B").outcome, kNotFound);
  EXPECT_NE(s.ErrorState(), 0);

  // With no entries and no heap the skip alone leaves the stream good.
  FAreaDatArea empty;
  empty.length = 65535;
  empty.heap_size = 0;
  std::string image = FAreaDatFile({{"A", "D:\\A"}, empty});
  image.resize(image.size() - 1);  // drop the unused heap byte
  AreaFileStream s2(image);
  EXPECT_EQ(Scan(s2, "D:\\B").outcome, kNotFound);
  EXPECT_EQ(s2.ErrorState(), 0);
  EXPECT_EQ(Scan(s2, "D:\\A").outcome, kFound);
}

TEST(ScanFAreaDatEdgeTest, RecordSizeZeroEndsTheScanAndFailsTheStream) {
  FAreaDatArea a{"A", "D:\\A"};
  a.length = 0;
  FakeHost trace;
  AreaFileStream s(FAreaDatFile({a, a}));
  EXPECT_EQ(Scan(s, "D:\\A", &trace).outcome, kNotFound);
  EXPECT_EQ(s.ErrorState(), AreaFileStream::kNoProgress);
  EXPECT_EQ(trace.out,
            "   Record Size :0\n0\r"
            "FindFileList: Found:FALSE Returned \"\" (D:\\A\\Files.Bbs)\n");
}

TEST(ScanFAreaDatEdgeTest, EntrySizeFallsBackTo8WhenNeitherChains) {
  // 12-byte entries, but the chain field of the next area is damaged: the
  // scan takes 8-byte entries, misplaces the heap and misreads what
  // follows, but it ends.
  std::vector<FAreaDatArea> areas = {{"A", "D:\\A"}, {"B", "D:\\B"}};
  areas[0].entries = 2;
  FAreaDatLayout layout;
  layout.entry_size = 12;
  std::string image = FAreaDatFile(areas, layout);
  const std::size_t second = 4 + 64 + 24 + 8;
  ASSERT_EQ(image[second], 64);
  EXPECT_EQ(Scan(image, "D:\\A").outcome, kFound);
  image[second + 28] = '\x7F';
  EXPECT_EQ(Scan(image, "D:\\A").outcome, kNotFound);
  EXPECT_EQ(Scan(image, "D:\\B").outcome, kNotFound);
}

}  // namespace
}  // namespace korvane
