/*
 * Runs the 2.x scan over area files built in memory and checks the area and file list it answers,
 * the exact trace text and the error state it leaves on the stream. Tests that keep one
 * AreaFileStream across several scans do so because a failure stays with the stream and changes
 * what later scans answer. The damaged files cover a cut record, a length that is too small and a
 * length of zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areafile/area_file.h"
#include "areafile/area_file_writer_test_util.h"
#include "areafile/area_scan_test_util.h"
#include "os/fake_host.h"

namespace korvane {
namespace {

using test::AreaDatFile;
using test::AreaDatRecord;
using test::BoardAreaDat;
using test::BoardLookups;
using test::ExpectLookups;
using test::kFound;
using test::kNotFound;
using test::Scan;

// ---------------------------------------------------------------------------
// ScanAreaDat, through the header as FindFileList reads it.

TEST(ScanAreaDatTest, AnswersEveryLookup) {
  ExpectLookups(AreaDatFile(BoardAreaDat()), BoardLookups());
}

// With 1248-byte records the scan examines 1120 bytes and has to skip the other 128; otherwise the
// second record would be read from the wrong offset.
TEST(ScanAreaDatTest, LongerRecordsAreReadTo1120BytesAndSkipped) {
  const std::string image = AreaDatFile(BoardAreaDat(), 1248);
  ExpectLookups(image, BoardLookups());
  FakeHost trace;
  Scan(image, "E:\\CDROM\\GAMES", &trace);
  // The 20 characters are exactly this first line without its newline, so the record counters do
  // not matter here.
  EXPECT_EQ(trace.out.substr(0, 20), "   Record Size :1120");
  ExpectLookups(
      AreaDatFile(BoardAreaDat(), 1200),
      {{"E:\\CDROM\\GAMES", kFound, "CDGAMES", "D:\\MAX\\CDGAMES.BBS"},
       {"/SRV/FILES/LINUX", kFound, "LINUX", "/srv/files/linux/Files.BBS"}});
}

// The path field covers offsets 398 to 477, so 600 bytes still give a match, and the file list
// falls back to the stored path plus Files.BBS. A miss is spelled Files.Bbs, which tells the two
// fallbacks apart.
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
  // Three characters plus 77 fill the 80-byte field exactly, leaving no room for a terminator.
  const std::string path80 = "D:\\" + std::string(77, 'P');
  const std::string list80 = "D:\\" + std::string(77, 'L');
  std::string image = AreaDatFile({{"AREA", path80, list80}});
  // Bytes right after the fields are not part of them.
  image[478] = 'X';
  // 718 is 638 + 80, the first byte after the file list, as 478 is 398 + 80 for the path.
  image[718] = 'Y';
  ExpectLookups(image, {{path80, kFound, "AREA", list80}});
}

TEST(ScanAreaDatTest, TraceOfFoundAndUnclaimedDirectory) {
  const std::string image = AreaDatFile(BoardAreaDat());
  FakeHost trace;
  Scan(image, "E:\\CDROM\\GAMES", &trace);
  // The counter is written before each record is read, so a match in the third record shows 0, 1
  // and 2.
  EXPECT_EQ(trace.out,
            "   Record Size :1120\n0\r1\r2\r"
            "FindFileList: Located Area \"CDGAMES\" (D:\\MAX\\CDGAMES.BBS)\n");
  trace.out.clear();
  AreaFileStream s(AreaDatFile({{"NEWS", "D:\\NEWS", ""}, {"X", "D:\\X", ""}}));
  Scan(s, "D:\\NONE", &trace);
  EXPECT_EQ(trace.out,
            "   Record Size :1120\n0\r1\r"
            "FindFileList: Located Area \"\" (D:\\NONE\\Files.Bbs)\n");
}

TEST(ScanAreaDatTest, TruncatedLastRecordFailsTheStreamForLaterScans) {
  std::string image = AreaDatFile(BoardAreaDat());
  image.resize(image.size() - 1);  // the ROOT record is cut short
  AreaFileStream s(image);
  // This match comes before the cut record, so the stream stays good; the next scan runs into the
  // cut and fails it.
  EXPECT_EQ(Scan(s, "D:\\FILES\\NEWS").outcome, kFound);
  EXPECT_EQ(s.ErrorState(), 0);
  const AreaScanResult r = Scan(s, "C:");
  EXPECT_EQ(r.outcome, kNotFound);
  EXPECT_EQ(r.area_name, "");
  EXPECT_NE(s.ErrorState(), 0);
  FakeHost trace;
  // The directory found a moment ago is now refused, and nothing is traced, since the scan ends
  // before its first trace line.
  const AreaScanResult after = Scan(s, "D:\\FILES\\NEWS", &trace);
  EXPECT_EQ(after.outcome, ScanOutcome::kStreamFailed);
  EXPECT_EQ(after.area_name, "");
  EXPECT_EQ(after.file_list, "");
  EXPECT_EQ(trace.out, "");
}

TEST(ScanAreaDatTest, RecordExaminedWhenOnlyItsSkipFails) {
  // A length field below the record size makes the skip wrap to nearly
  // 64 KiB, past the end; the record just read still counts.
  AreaDatRecord rec{"FIRST", "D:\\A", ""};
  // The skip becomes 100 - 1120 = -1020, which wraps to 64516 in 16 bits. ZERO has to come first
  // because the record size is taken from the first record's length field.
  rec.length = 100;
  std::vector<AreaDatRecord> records = {
      {"ZERO", "D:\\Z", ""}, rec, {"THIRD", "D:\\A", ""}};
  AreaFileStream s(AreaDatFile(records));
  const AreaScanResult r = Scan(s, "D:\\A");
  EXPECT_EQ(r.outcome, kFound);
  EXPECT_EQ(r.area_name, "FIRST");
  EXPECT_NE(s.ErrorState(), 0);
  AreaFileStream s2(AreaDatFile(records));
  EXPECT_EQ(Scan(s2, "D:\\B").outcome, kNotFound);
  // D:\Z is in the very first record, yet the failure left by the previous scan keeps it from
  // being read.
  EXPECT_EQ(Scan(s2, "D:\\Z").outcome, ScanOutcome::kStreamFailed);
}

TEST(ScanAreaDatTest, RecordSizeZeroEndsTheScanAndFailsTheStream) {
  AreaDatRecord rec{"NEWS", "D:\\NEWS", ""};
  // The first record's length is also the header's record size, so zero bytes are examined and the
  // stored path is never seen. The position stays put, and the walk stops after one round.
  rec.length = 0;
  FakeHost trace;
  AreaFileStream s(AreaDatFile({rec, rec}));
  const AreaScanResult r = Scan(s, "D:\\NEWS", &trace);
  EXPECT_EQ(r.outcome, kNotFound);
  // A file that cannot be read to its end counts as damaged.
  EXPECT_EQ(s.ErrorState(), AreaFileStream::kNoProgress);
  EXPECT_EQ(trace.out,
            "   Record Size :0\n0\r"
            "FindFileList: Located Area \"\" (D:\\NEWS\\Files.Bbs)\n");
}

}  // namespace
}  // namespace korvane
