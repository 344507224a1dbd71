#include "areafile/area_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "areafile/area_file_writer_test_util.h"
#include "areafile/area_scan_test_util.h"

namespace korvane {
namespace {

using test::AreaDatFile;
using test::AreaDatRecord;
using test::BoardAreaDat;
using test::BoardFAreaDat;
using test::ExpectLookups;
using test::FAreaDatArea;
using test::FAreaDatFile;
using test::kFound;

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
// Area names, in both formats.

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
  ExpectLookups(
      FAreaDatFile({{name30, "D:\\A"}, {name60x, "D:\\B"}, {name300, "D:\\C"}}),
      {{"D:\\A", kFound, name30, "D:\\A\\Files.BBS"},
       {"D:\\B", kFound, name60x, "D:\\B\\Files.BBS"},
       {"D:\\C", kFound, name300.substr(0, 255), "D:\\C\\Files.BBS"}});
  // 40 characters fill the field without a terminator; the path field that
  // follows much later is not part of it.
  ExpectLookups(AreaDatFile({{name40, "D:\\A"}, {name30, "D:\\B"}}),
                {{"D:\\A", kFound, name40, "D:\\A\\Files.BBS"},
                 {"D:\\B", kFound, name30, "D:\\B\\Files.BBS"}});
}

// Every area in file order, an area without a download path included, read
// as the scans read them.
TEST(AreaNameTest, AreaNamesListsEveryAreaInFileOrder) {
  std::vector<std::string> want;
  for (const AreaDatRecord& r : BoardAreaDat()) {
    want.push_back(r.name);
  }
  for (const bool three_x : {false, true}) {
    SCOPED_TRACE(three_x);
    AreaFileStream s(three_x ? FAreaDatFile(BoardFAreaDat())
                             : AreaDatFile(BoardAreaDat()));
    MaximusVersion v;
    const std::vector<std::string_view> names = AreaNames(s, &v);
    EXPECT_EQ(v.major, three_x ? 3 : 2);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), want);
  }
  // A file whose header cannot be read has none and keeps the version.
  AreaFileStream failed("ADA");
  MaximusVersion v{3, 0};
  EXPECT_TRUE(AreaNames(failed, &v).empty());
  EXPECT_EQ(v.major, 3);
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
      EXPECT_NE(r.outcome, ScanOutcome::kStreamFailed);
      EXPECT_LE(r.area_name.size(), kAreaNameCapacity);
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
