#include "tosser/area_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "os/fake_host.h"
#include "tosser/area_file_writer_test_util.h"

namespace korvane {
namespace {

using test::AreaDatFile;
using test::AreaDatRecord;
using test::FAreaDatArea;
using test::FAreaDatFile;
using test::FAreaDatLayout;

// ---------------------------------------------------------------------------
// AreaFileStream

TEST(AreaFileStreamTest, ReadsSeeksAndReportsPosition) {
  AreaFileStream s("abcdef");
  EXPECT_EQ(s.ErrorState(), 0);
  EXPECT_EQ(s.Size(), 6);
  char buf[3];
  s.Read(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(s.Position(), 3);
  s.Seek(1);
  s.Read(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "bc");
  s.Read(buf, 3);  // exactly to the end
  EXPECT_EQ(std::string(buf, 3), "def");
  EXPECT_EQ(s.ErrorState(), 0);
  EXPECT_EQ(s.Position(), 6);
}

TEST(AreaFileStreamTest, FailureIsStickyAndDeliversZeros) {
  AreaFileStream s("abcdef");
  s.Seek(4);
  char buf[4] = {'x', 'x', 'x', 'x'};
  s.Read(buf, 4);  // runs past the end
  EXPECT_NE(s.ErrorState(), 0);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  EXPECT_EQ(s.Position(), -1);
  EXPECT_EQ(s.Size(), -1);
  s.Seek(0);  // does nothing
  EXPECT_EQ(s.Position(), -1);
  char again[2] = {'x', 'x'};
  s.Read(again, 2);  // within the file, still zeros
  EXPECT_EQ(std::string(again, 2), std::string(2, '\0'));
  EXPECT_NE(s.ErrorState(), 0);
}

TEST(AreaFileStreamTest, SeekBeyondEndIsAllowedUntilTheNextRead) {
  AreaFileStream s("abc");
  s.Seek(100);
  EXPECT_EQ(s.ErrorState(), 0);
  EXPECT_EQ(s.Position(), 100);
  s.Read(nullptr, 0);  // an empty read never fails
  EXPECT_EQ(s.ErrorState(), 0);
  char c = 'x';
  s.Read(&c, 1);
  EXPECT_NE(s.ErrorState(), 0);
  EXPECT_EQ(c, '\0');
}

TEST(AreaFileStreamTest, OpenReadsTheFileOnceOrGivesAFailedStream) {
  FakeHost host;
  host.AddFile("/max/FArea.Dat", "\x3A\x95\x01\x1A");
  AreaFileStream good = AreaFileStream::Open(host, "/max/FArea.Dat");
  EXPECT_EQ(good.ErrorState(), 0);
  EXPECT_EQ(good.Size(), 4);
  host.RemoveFile("/max/FArea.Dat");  // the stream keeps its image
  char buf[4];
  good.Read(buf, 4);
  EXPECT_EQ(good.ErrorState(), 0);
  EXPECT_EQ(buf[0], '\x3A');

  AreaFileStream missing = AreaFileStream::Open(host, "/max/Missing.Dat");
  EXPECT_NE(missing.ErrorState(), 0);
  EXPECT_EQ(missing.Position(), -1);
  EXPECT_EQ(missing.Size(), -1);
}

// ---------------------------------------------------------------------------
// DetectAreaFileVersion

struct DetectCase {
  std::string header;
  MaximusVersion before;
  MaximusVersion after;
  std::uint16_t record_size;
};

class DetectTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectTest, SetsVersionBySignatureAndReturnsRecordSize) {
  const DetectCase& c = GetParam();
  AreaFileStream s(c.header + std::string(10, '\0'));
  MaximusVersion v = c.before;
  EXPECT_EQ(DetectAreaFileVersion(s, &v), c.record_size);
  EXPECT_EQ(v.major, c.after.major);
  EXPECT_EQ(v.minor, c.after.minor);
  EXPECT_EQ(s.Position(), 6);  // after the header
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, DetectTest,
    testing::Values(
        DetectCase{
            std::string("\x3A\x95\x01\x1A\x40\x00", 6), {0, 0}, {3, 0}, 64},
        DetectCase{
            std::string("\x3F\x02\x49\x1A\x44\x00", 6), {2, 2}, {3, 0}, 68},
        DetectCase{std::string("ADAT\x60\x04", 6), {3, 0}, {2, 2}, 1120},
        // Any other signature keeps what an earlier detection found ...
        DetectCase{std::string("XDAT\xFF\xFF", 6), {3, 0}, {3, 0}, 65535},
        // ... and at the start of the run that is 0.0.
        DetectCase{
            std::string("\x1A\x01\x95\x3A\x01\x00", 6), {0, 0}, {0, 0}, 1}));

TEST(DetectTest, ShortOrFailedFileKeepsVersion) {
  for (const std::string& bytes : {std::string(), std::string("ADA")}) {
    AreaFileStream s(bytes);
    MaximusVersion v{3, 0};
    EXPECT_EQ(DetectAreaFileVersion(s, &v), 0);
    EXPECT_EQ(v.major, 3);
    EXPECT_NE(s.ErrorState(), 0);
  }
  AreaFileStream s("ADAT");  // signature but no record size
  MaximusVersion v;
  EXPECT_EQ(DetectAreaFileVersion(s, &v), 0);
  EXPECT_EQ(v.major, 2);
  EXPECT_NE(s.ErrorState(), 0);
}

// ---------------------------------------------------------------------------
// PathMatchesDir

struct MatchCase {
  std::string dir;
  std::string stored;
  bool matches;
  std::string stored_after;
};

class PathMatchesDirTest : public testing::TestWithParam<MatchCase> {};

TEST_P(PathMatchesDirTest, FoldsAToZAndRemovesTrailingSeparators) {
  const MatchCase& c = GetParam();
  std::string stored = c.stored;
  EXPECT_EQ(PathMatchesDir(c.dir, &stored), c.matches);
  EXPECT_EQ(stored, c.stored_after);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, PathMatchesDirTest,
    testing::Values(
        MatchCase{"D:\\FILES\\NEWS", "D:\\FILES\\NEWS", true,
                  "D:\\FILES\\NEWS"},
        MatchCase{"D:\\FILES\\NEWS", "d:\\Files\\news\\", true,
                  "d:\\Files\\news"},
        // The Linux area compiler adds '/' even after a DOS path's '\'.
        MatchCase{"D:\\FILES\\NEWS", "D:\\FILES\\NEWS\\/", true,
                  "D:\\FILES\\NEWS"},
        MatchCase{"D:\\FILES", "D:\\FILES\\\\//", true, "D:\\FILES"},
        // Only as many as needed are removed.
        MatchCase{"D:\\FILES\\", "D:\\FILES\\/", true, "D:\\FILES\\"},
        // The root of a drive: "C:" against a stored "C:\".
        MatchCase{"C:", "C:\\", true, "C:"},
        MatchCase{"/SRV/FILES", "/srv/files/", true, "/srv/files"},
        MatchCase{"D:\\FILES\\NEWS", "D:\\FILES\\NEWSX", false,
                  "D:\\FILES\\NEWSX"},
        MatchCase{"D:\\FILES\\NEWS", "D:\\FILES\\", false, "D:\\FILES"},
        MatchCase{"D:\\FILES", "D:\\FILES\\NEWS\\", false, "D:\\FILES\\NEWS"},
        // Letters outside a to z compare exactly (0xC4 and 0xE4).
        MatchCase{"D:\\\xC4", "d:\\\xE4", false, "d:\\\xE4"},
        MatchCase{"D:\\\xC4", "d:\\\xC4", true, "d:\\\xC4"},
        // '[' and '{' differ from the letters only by the case bit.
        MatchCase{"D:\\[", "D:\\{", false, "D:\\{"}));

// ---------------------------------------------------------------------------
// Scans, through the header as FindFileList reads it.

AreaScanResult Scan(AreaFileStream& s, std::string_view dir,
                    Host* trace = nullptr) {
  MaximusVersion v;
  const std::uint16_t size = DetectAreaFileVersion(s, &v);
  return v.major >= 3 ? ScanFAreaDat(s, size, dir, trace)
                      : ScanAreaDat(s, size, dir, trace);
}

AreaScanResult Scan(const std::string& image, std::string_view dir,
                    Host* trace = nullptr) {
  AreaFileStream s(image);
  return Scan(s, dir, trace);
}

struct Lookup {
  std::string dir;
  ScanOutcome outcome;
  std::string area;
  std::string file_list;
};

void ExpectLookups(const std::string& image,
                   const std::vector<Lookup>& lookups) {
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.dir);
    const AreaScanResult r = Scan(image, l.dir);
    EXPECT_EQ(r.outcome, l.outcome);
    EXPECT_EQ(r.areaName, l.area);
    EXPECT_EQ(r.fileList, l.file_list);
  }
}

constexpr auto kFound = ScanOutcome::Found;
constexpr auto kNotFound = ScanOutcome::NotFound;

// The same areas in both formats, and what each lookup must answer.
const std::vector<Lookup>& BoardLookups() {
  static const std::vector<Lookup> lookups = {
      {"D:\\FILES\\NEWS", kFound, "NEWS", "D:\\FILES\\NEWS\\Files.BBS"},
      {"D:\\FILES\\UTILS", kFound, "UTILS", "D:\\FILES\\UTILS\\Files.BBS"},
      {"E:\\CDROM\\GAMES", kFound, "CDGAMES", "D:\\MAX\\CDGAMES.BBS"},
      // Case of a to z is ignored; the stored path's case is kept.
      {"D:\\FILES\\NODELIST", kFound, "fido.NODELIST",
       "d:\\files\\nodelist\\Files.BBS"},
      // The first of two areas with one download path wins.
      {"D:\\FILES\\DUP", kFound, "FIRST", "D:\\FILES\\DUP\\Files.BBS"},
      {"D:\\FILES\\LONG", kFound, "AMATEUR_RADIO_LOGGING_SOFTWARE",
       "D:\\FILES\\LONG\\Files.BBS"},
      {"/SRV/FILES/LINUX", kFound, "LINUX", "/srv/files/linux/Files.BBS"},
      {"C:", kFound, "ROOT", "C:\\Files.BBS"},
      {"D:\\FILES\\UPLOAD", kNotFound, "", "D:\\FILES\\UPLOAD\\Files.Bbs"},
      {"/SRV/FILES/OTHER", kNotFound, "", "/SRV/FILES/OTHER/Files.Bbs"},
      {"D:\\FILES", kNotFound, "", "D:\\FILES\\Files.Bbs"},
  };
  return lookups;
}

std::vector<AreaDatRecord> BoardAreaDat() {
  return {
      {"NEWS", "D:\\FILES\\NEWS\\", ""},
      {"UTILS", "D:\\FILES\\UTILS", ""},
      {"CDGAMES", "E:\\CDROM\\GAMES\\", "D:\\MAX\\CDGAMES.BBS"},
      {"division", "", "D:\\MAX\\MISC\\DIV"},  // empty path: never a match
      {"fido.NODELIST", "d:\\files\\nodelist\\", ""},
      {"fido.NODEDIFF", "D:\\FILES\\NODELIST\\", ""},
      {"FIRST", "D:\\FILES\\DUP\\", ""},
      {"SECOND", "D:\\FILES\\DUP", "D:\\SECOND.BBS"},
      {"AMATEUR_RADIO_LOGGING_SOFTWARE", "D:\\FILES\\LONG\\", ""},
      {"LINUX", "/srv/files/linux/", ""},
      {"ROOT", "C:\\", ""},
  };
}

std::vector<FAreaDatArea> BoardFAreaDat() {
  std::vector<FAreaDatArea> areas;
  for (const AreaDatRecord& r : BoardAreaDat()) {
    FAreaDatArea a;
    a.name = r.name;
    a.path = r.path;
    a.file_list = r.file_list;
    areas.push_back(a);
  }
  areas[1].entries = 1;  // UTILS carries an override, as on real boards
  areas[3].entries = 2;
  areas[6].entries = 3;
  areas.back().entries = 2;  // the last area ends exactly at the end
  return areas;
}

TEST(ScanAreaDatTest, AnswersEveryLookup) {
  ExpectLookups(AreaDatFile(BoardAreaDat()), BoardLookups());
}

TEST(ScanAreaDatTest, LongerRecordsAreReadTo1120BytesAndSkipped) {
  const std::string image = AreaDatFile(BoardAreaDat(), 1248);
  ExpectLookups(image, BoardLookups());
  FakeHost trace;
  Scan(image, "E:\\CDROM\\GAMES", &trace);
  EXPECT_EQ(trace.out_.substr(0, 20), "   Record Size :1120");
  ExpectLookups(
      AreaDatFile(BoardAreaDat(), 1200),
      {{"E:\\CDROM\\GAMES", kFound, "CDGAMES", "D:\\MAX\\CDGAMES.BBS"},
       {"/SRV/FILES/LINUX", kFound, "LINUX", "/srv/files/linux/Files.BBS"}});
}

TEST(ScanAreaDatTest, ShortRecordsNeverReachTheFileList) {
  // 600 bytes: the file list at 638 lies beyond what is read.
  ExpectLookups(
      AreaDatFile(BoardAreaDat(), 600),
      {{"E:\\CDROM\\GAMES", kFound, "CDGAMES", "E:\\CDROM\\GAMES\\Files.BBS"},
       {"D:\\FILES\\DUP", kFound, "FIRST", "D:\\FILES\\DUP\\Files.BBS"},
       {"/SRV/FILES/LINUX", kFound, "LINUX", "/srv/files/linux/Files.BBS"}});
  // 300 bytes: not even the download path is read; nothing matches.
  ExpectLookups(
      AreaDatFile(BoardAreaDat(), 300),
      {{"D:\\FILES\\NEWS", kNotFound, "", "D:\\FILES\\NEWS\\Files.Bbs"}});
}

TEST(ScanAreaDatTest, FieldsWithoutTerminatorEndAtTheirFieldsEnd) {
  const std::string path80 = "D:\\" + std::string(77, 'P');
  const std::string list80 = "D:\\" + std::string(77, 'L');
  std::string image = AreaDatFile({{"AREA", path80, list80}});
  // Bytes right after the fields are not part of them.
  image[478] = 'X';
  image[718] = 'Y';
  ExpectLookups(image, {{path80, kFound, "AREA", list80}});
}

TEST(ScanAreaDatTest, TraceOfFoundAndUnclaimedDirectory) {
  const std::string image = AreaDatFile(BoardAreaDat());
  FakeHost trace;
  Scan(image, "E:\\CDROM\\GAMES", &trace);
  EXPECT_EQ(trace.out_,
            "   Record Size :1120\n0\r1\r2\r"
            "FindFileList: Located Area \"CDGAMES\" (D:\\MAX\\CDGAMES.BBS)\n");
  trace.out_.clear();
  AreaFileStream s(AreaDatFile({{"NEWS", "D:\\NEWS", ""}, {"X", "D:\\X", ""}}));
  Scan(s, "D:\\NONE", &trace);
  EXPECT_EQ(trace.out_,
            "   Record Size :1120\n0\r1\r"
            "FindFileList: Located Area \"\" (D:\\NONE\\Files.Bbs)\n");
}

TEST(ScanAreaDatTest, TruncatedLastRecordFailsTheStreamForLaterScans) {
  std::string image = AreaDatFile(BoardAreaDat());
  image.resize(image.size() - 1);  // the ROOT record is cut short
  AreaFileStream s(image);
  EXPECT_EQ(Scan(s, "D:\\FILES\\NEWS").outcome, kFound);
  EXPECT_EQ(s.ErrorState(), 0);
  const AreaScanResult r = Scan(s, "C:");
  EXPECT_EQ(r.outcome, kNotFound);
  EXPECT_EQ(r.areaName, "");
  EXPECT_NE(s.ErrorState(), 0);
  FakeHost trace;
  const AreaScanResult after = Scan(s, "D:\\FILES\\NEWS", &trace);
  EXPECT_EQ(after.outcome, ScanOutcome::StreamFailed);
  EXPECT_EQ(after.areaName, "");
  EXPECT_EQ(after.fileList, "");
  EXPECT_EQ(trace.out_, "");
}

TEST(ScanAreaDatTest, RecordExaminedWhenOnlyItsSkipFails) {
  // A length field below the record size makes the skip wrap to nearly
  // 64 KiB, past the end; the record just read still counts.
  AreaDatRecord rec{"FIRST", "D:\\A", ""};
  rec.length = 100;
  std::vector<AreaDatRecord> records = {
      {"ZERO", "D:\\Z", ""}, rec, {"THIRD", "D:\\A", ""}};
  AreaFileStream s(AreaDatFile(records));
  const AreaScanResult r = Scan(s, "D:\\A");
  EXPECT_EQ(r.outcome, kFound);
  EXPECT_EQ(r.areaName, "FIRST");
  EXPECT_NE(s.ErrorState(), 0);
  AreaFileStream s2(AreaDatFile(records));
  EXPECT_EQ(Scan(s2, "D:\\B").outcome, kNotFound);
  EXPECT_EQ(Scan(s2, "D:\\Z").outcome, ScanOutcome::StreamFailed);
}

TEST(ScanAreaDatTest, RecordSizeZeroEndsTheScan) {
  AreaDatRecord rec{"NEWS", "D:\\NEWS", ""};
  rec.length = 0;
  FakeHost trace;
  AreaFileStream s(AreaDatFile({rec, rec}));
  const AreaScanResult r = Scan(s, "D:\\NEWS", &trace);
  EXPECT_EQ(r.outcome, kNotFound);
  EXPECT_EQ(trace.out_,
            "   Record Size :0\n0\r"
            "FindFileList: Located Area \"\" (D:\\NEWS\\Files.Bbs)\n");
}

// ---------------------------------------------------------------------------
// ScanFAreaDat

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
  EXPECT_EQ(trace.out_.substr(0, 19), "   Record Size :64\n");
}

TEST_P(ScanFAreaDatTest, TraceOfFoundAndUnclaimedDirectory) {
  const std::string image = FAreaDatFile(BoardFAreaDat(), Layout());
  FakeHost trace;
  Scan(image, "E:\\CDROM\\GAMES", &trace);
  EXPECT_EQ(trace.out_,
            "   Record Size :64\n0\r1\r2\r"
            "FindFileList: Found:TRUE Returned \"CDGAMES\" "
            "(D:\\MAX\\CDGAMES.BBS)\n");
  trace.out_.clear();
  Scan(FAreaDatFile({{"A", "D:\\A"}, {"B", "D:\\B"}}, Layout()), "D:\\NONE",
       &trace);
  EXPECT_EQ(trace.out_,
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
    EXPECT_EQ(r.areaName, c.area);
    EXPECT_EQ(r.fileList, c.file_list);
  }
}

// Area names are kept whole, up to 255 characters; a 2.x name is bounded
// by its 40-byte field.
TEST(AreaNameTest, NamesAreKeptWhole) {
  const std::string name30 = "AMATEUR_RADIO_LOGGING_SOFTWARE";
  const std::string name60 = name30 + "_AND_CONTEST_LOGGING_TOOLS_";
  ASSERT_EQ(name30.size(), 30u);
  const std::string name60x = name60 + "SET";
  ASSERT_EQ(name60x.size(), 60u);
  const std::string name40 = "MAXIMUS_TWO_AREA_NAME_OF_FORTY_CHARS_XYZ";
  ASSERT_EQ(name40.size(), 40u);
  const std::string name300(300, 'N');
  ExpectLookups(FAreaDatFile({{name30, "D:\\A"}, {name60x, "D:\\B"},
                              {name300, "D:\\C"}}),
                {{"D:\\A", kFound, name30, "D:\\A\\Files.BBS"},
                 {"D:\\B", kFound, name60x, "D:\\B\\Files.BBS"},
                 {"D:\\C", kFound, name300.substr(0, 255),
                  "D:\\C\\Files.BBS"}});
  // 40 characters fill the field without a terminator; the path field that
  // follows much later is not part of it.
  ExpectLookups(AreaDatFile({{name40, "D:\\A"}, {name30, "D:\\B"}}),
                {{"D:\\A", kFound, name40, "D:\\A\\Files.BBS"},
                 {"D:\\B", kFound, name30, "D:\\B\\Files.BBS"}});
}

TEST(ScanFAreaDatEdgeTest, TruncatedHeapFailsTheStreamForLaterScans) {
  std::string image = FAreaDatFile(BoardFAreaDat());
  image.resize(image.size() - 3);  // the last area's heap is cut short
  AreaFileStream s(image);
  EXPECT_EQ(Scan(s, "D:\\FILES\\NEWS").outcome, kFound);
  EXPECT_EQ(Scan(s, "C:").outcome, kNotFound);
  EXPECT_NE(s.ErrorState(), 0);
  EXPECT_EQ(Scan(s, "D:\\FILES\\NEWS").outcome, ScanOutcome::StreamFailed);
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

TEST(ScanFAreaDatEdgeTest, RecordSizeZeroEndsTheScan) {
  FAreaDatArea a{"A", "D:\\A"};
  a.length = 0;
  FakeHost trace;
  AreaFileStream s(FAreaDatFile({a, a}));
  EXPECT_EQ(Scan(s, "D:\\A", &trace).outcome, kNotFound);
  EXPECT_EQ(trace.out_,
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

// ---------------------------------------------------------------------------
// Damaged input of every kind gives an answer.

void ScanAllWays(const std::string& image) {
  for (const std::uint16_t size : {0, 1, 5, 6, 17, 18, 31, 32, 64, 65535}) {
    for (const bool three_x : {false, true}) {
      AreaFileStream s(image);
      const AreaScanResult r =
          three_x ? ScanFAreaDat(s, size, "D:\\FILES\\NEWS", nullptr)
                  : ScanAreaDat(s, size, "D:\\FILES\\NEWS", nullptr);
      EXPECT_NE(r.outcome, ScanOutcome::StreamFailed);
      EXPECT_LE(r.areaName.size(), kAreaNameCapacity);
    }
  }
}

TEST(DamagedAreaFileTest, EveryScanEnds) {
  ScanAllWays("");
  ScanAllWays("AD");
  ScanAllWays(std::string(5000, '\0'));
  ScanAllWays(std::string(5000, '\xFF'));
  std::mt19937 rng(20261220);
  for (int i = 0; i < 200; ++i) {
    std::string image(rng() % 4000, '\0');
    for (char& c : image) {
      c = static_cast<char>(rng());
    }
    ScanAllWays(image);
  }
}

TEST(DamagedAreaFileTest, LengthFieldsOf0And1And65535) {
  for (const std::uint16_t length : {0, 1, 65535}) {
    SCOPED_TRACE(length);
    AreaDatRecord rec{"N", "D:\\N", ""};
    rec.length = length;
    ScanAllWays(AreaDatFile({rec, rec}));
    FAreaDatArea a{"N", "D:\\N"};
    a.length = length;
    a.entries = 1;
    ScanAllWays(FAreaDatFile({a, a}));
    a.heap_size = 65535;
    ScanAllWays(FAreaDatFile({a, a}));
  }
}

}  // namespace
}  // namespace korvane
