#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "areafile/area_file.h"
#include "areafile/area_file_writer_test_util.h"
#include "areafile/area_scan_test_util.h"

namespace korvane {
namespace {

using test::AreaDatFile;
using test::AreaDatRecord;
using test::BoardAreaDat;
using test::BoardFAreaDat;
using test::BoardLookups;
using test::FAreaDatArea;
using test::FAreaDatFile;
using test::FAreaDatLayout;
using test::kFound;
using test::kNotFound;
using test::Lookup;
using test::Scan;

// The index of image (whose header reads), built as FindFileList builds it.
struct Indexed {
  explicit Indexed(const std::string& image) : walked(image) {
    MaximusVersion v;
    const std::uint16_t size = DetectAreaFileVersion(walked, &v);
    index = std::make_unique<AreaFileIndex>(walked, v.major >= 3, size);
  }

  // The index's answer for dir, and the stream it leaves, against the scan
  // of a fresh stream over the same image.
  void ExpectAsTheScan(const std::string& image, const std::string& dir) const {
    SCOPED_TRACE(dir);
    AreaFileStream scanned(image);
    const AreaScanResult want = Scan(scanned, dir);
    AreaFileStream indexed(image);
    MaximusVersion v;
    DetectAreaFileVersion(indexed, &v);
    const AreaScanResult got = index->Lookup(indexed, dir);
    EXPECT_EQ(got.outcome, want.outcome);
    EXPECT_EQ(got.area_name, want.area_name);
    EXPECT_EQ(got.file_list, want.file_list);
    EXPECT_EQ(indexed.ErrorState(), scanned.ErrorState());
    EXPECT_EQ(indexed.Position(), scanned.Position());
    if (want.outcome != ScanOutcome::kStreamFailed) {
      std::string name = "left over";
      EXPECT_EQ(index->AreaName(dir, &name),
                want.outcome == ScanOutcome::kFound);
      EXPECT_EQ(name, want.area_name);
    }
  }

  AreaFileStream walked;
  std::unique_ptr<AreaFileIndex> index;
};

// Directories as the tosser log names them (upper-cased), among them some
// that end in separators: a download path answers one of those only when
// the path's own ending separators begin with them.
std::vector<std::string> Dirs() {
  std::vector<std::string> dirs;
  for (const Lookup& l : BoardLookups()) {
    dirs.push_back(l.dir);
    dirs.push_back(l.dir + "\\");
    dirs.push_back(l.dir + "/");
  }
  dirs.insert(dirs.end(), {"", "\\", "D:", "D:\\FILES\\NEWS\\\\",
                           "D:\\FILES\\NODELIST\\", "E:\\CDROM"});
  return dirs;
}

struct ImageCase {
  std::string label;
  std::string image;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.label; }

class AreaFileIndexTest : public testing::TestWithParam<ImageCase> {};

TEST_P(AreaFileIndexTest, AnswersAndLeavesTheStreamAsTheScan) {
  const ImageCase& c = GetParam();
  Indexed indexed(c.image);
  for (const std::string& dir : Dirs()) {
    indexed.ExpectAsTheScan(c.image, dir);
  }
}

std::vector<ImageCase> ImageCases() {
  FAreaDatLayout twelve;
  twelve.entry_size = 12;
  std::vector<ImageCase> cases = {
      {"Board2x", AreaDatFile(BoardAreaDat())},
      {"Board2xLongRecords", AreaDatFile(BoardAreaDat(), 1248)},
      {"Board3x", FAreaDatFile(BoardFAreaDat())},
      {"Board3xEntries12", FAreaDatFile(BoardFAreaDat(), twelve)},
  };
  // Cut short: the areas before the damage answer with a good stream, the
  // rest as the scan that runs into it.
  for (const ImageCase& whole : std::vector<ImageCase>(cases)) {
    std::string cut = whole.image;
    cut.resize(cut.size() - 3);
    cases.push_back({whole.label + "Cut", cut});
  }
  // A record that does not move the stream on ends the walk.
  AreaDatRecord stuck{"STUCK", "D:\\FILES\\NEWS", ""};
  stuck.length = 0;
  cases.push_back({"RecordSizeZero2x", AreaDatFile({stuck, stuck})});
  FAreaDatArea stuck3{"STUCK", "D:\\FILES\\NEWS"};
  stuck3.length = 0;
  cases.push_back({"RecordSizeZero3x", FAreaDatFile({stuck3, stuck3})});
  // A skip beyond the end that only the heap read after it fails.
  FAreaDatArea huge{"HUGE", "D:\\H"};
  huge.length = 65535;
  cases.push_back({"SkipBeyondTheEnd3x",
                   FAreaDatFile({{"NEWS", "D:\\FILES\\NEWS"}, huge})});
  // A header and no area at all.
  cases.push_back({"NoAreas3x", FAreaDatFile({}) + std::string("\x40\x00", 2)});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Images, AreaFileIndexTest,
                         testing::ValuesIn(ImageCases()),
                         [](const testing::TestParamInfo<ImageCase>& i) {
                           return i.param.label;
                         });

// Areas whose download paths differ only in their ending separators are
// filed under one key; the first whose separators begin with the
// directory's answers.
TEST(AreaFileIndexChainTest, EndingSeparatorsChooseWithinAKey) {
  const std::vector<AreaDatRecord> records = {
      {"PLAIN", "D:\\A", ""},
      {"BACKSLASH", "D:\\A\\", ""},
      {"BOTH", "D:\\A\\/", ""},
      {"OTHER", "D:\\B\\", ""},
  };
  std::vector<FAreaDatArea> areas;
  areas.reserve(records.size());
  for (const AreaDatRecord& r : records) {
    areas.emplace_back(r.name, r.path);
  }
  for (const std::string& image : {AreaDatFile(records), FAreaDatFile(areas)}) {
    Indexed indexed(image);
    const std::vector<Lookup> lookups = {
        {"D:\\A", kFound, "PLAIN", "D:\\A\\Files.BBS"},
        {"D:\\A\\", kFound, "BACKSLASH", "D:\\A\\\\Files.BBS"},
        {"D:\\A\\/", kFound, "BOTH", "D:\\A\\/\\Files.BBS"},
        {"D:\\A/", kNotFound, "", "D:\\A/\\Files.Bbs"},
        {"D:\\A\\\\", kNotFound, "", "D:\\A\\\\\\Files.Bbs"},
        {"D:\\B", kFound, "OTHER", "D:\\B\\Files.BBS"},
    };
    for (const Lookup& l : lookups) {
      SCOPED_TRACE(l.dir);
      AreaFileStream s(image);
      const AreaScanResult r = indexed.index->Lookup(s, l.dir);
      EXPECT_EQ(r.outcome, l.outcome);
      EXPECT_EQ(r.area_name, l.area);
      EXPECT_EQ(r.file_list, l.file_list);
      indexed.ExpectAsTheScan(image, l.dir);
    }
  }
}

}  // namespace
}  // namespace korvane
