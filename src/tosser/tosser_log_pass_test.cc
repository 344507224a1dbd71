#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tosser/completion_entry.h"
#include "tosser/tosser_log.h"
#include "tosser/tosser_log_test_util.h"

namespace korvane {
namespace {

using test::Board;
using test::BoardAreas;
using test::Line;
using test::NoLine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---------------------------------------------------------------------------
// Completion entries.

std::string Entry(const std::string& date, const std::string& time) {
  return ": " + date + " " + time + " KVR  Korvane : 3 areas processed\r\n";
}

TEST(ScanTosserLogTest, CompletionEntryDiscardsEarlierFiles) {
  Board b;
  const std::string log =
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n" +
      Entry("18 Dec", "23:00:01") +
      Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UTILS") + "\r\n" +
      Entry("19 Dec", "04:12:33") +
      Line('!', "SEAL", "ACCEPTING C.TGZ /srv/files/linux/") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NEWS\\") + "\r\n";
  const TosserScanResult r = b.Scan(log, "SEAL");
  EXPECT_THAT(b.list.Names(), ElementsAre("LINUX", "NEWS"));
  EXPECT_EQ(b.host.out,
            "Encountered Korvane Scan at 18 Dec 23:00:01\n"
            "Encountered Korvane Scan at 19 Dec 04:12:33\n");
  EXPECT_EQ(r.accepted_files, 2);
  EXPECT_FALSE(r.area_file_missing);
  EXPECT_FALSE(r.area_file_damaged);
}

TEST(ScanTosserLogTest, CompletionEntryFormsThatCount) {
  struct Case {
    std::string what;
    std::string tosser;
    std::string entry;
    bool is_entry;
  };
  const std::vector<Case> cases = {
      {"as written", "SEAL",
       ": 19 Dec 04:12:33 KVR  Korvane : 1 areas processed", true},
      {"tag at the very end", "SEAL", ": 19 Dec 04:12:33 KVR", true},
      {"tag with blank at the end", "SEAL", ": 19 Dec 04:12:33 KVR ", true},
      {"any flag", "SEAL", "| 19 Dec 04:12:33 KVR  whatever", true},
      {"even when /TN names KVR", "KVR",
       ": 19 Dec 04:12:33 KVR  ACCEPTING A.ZIP D:\\FILES\\NEWS", true},
      {"lower case tag", "SEAL", ": 19 Dec 04:12:33 kvr  Korvane", false},
      {"longer tag", "SEAL", ": 19 Dec 04:12:33 KVRX Korvane", false},
      {"tag shifted", "SEAL", ":  19 Dec 04:12:33 KVR Korvane", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    b.Scan(Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\UTILS") + "\r\n" +
               c.entry + "\r\n",
           c.tosser);
    // Korvane's own entries are never the tosser's lines, even when /TN
    // names Korvane's tag.
    const std::string no_line =
        c.tosser == "SEAL" ? std::string() : NoLine(c.tosser);
    if (c.is_entry) {
      EXPECT_THAT(b.list.Names(), IsEmpty());
      EXPECT_EQ(b.host.out,
                "Encountered Korvane Scan at 19 Dec 04:12:33\n" + no_line);
    } else {
      EXPECT_THAT(b.list.Names(), ElementsAre("UTILS"));
      EXPECT_EQ(b.host.out, no_line);
    }
  }
}

// The entry the run appends is recognised by the next run's scan, whatever
// the log ended with: an open last line, final Ctrl-Z bytes, or both.
TEST(ScanTosserLogTest, EntryWrittenByAppendLogEntryIsRecognised) {
  const std::string a = Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS");
  // (A log that ends in an unfinished line gets no entry.)
  const std::vector<std::string> befores = {a + "\n", a + "\r\n",
                                            a + "\r\n\x1a\x1a", a + "\r\n\x1a"};
  for (const std::string& before : befores) {
    SCOPED_TRACE(testing::PrintToString(before));
    Board b;
    b.host.AddFile("/work/TOSS.LOG", before);
    ASSERT_TRUE(AppendLogEntry(b.host, "TOSS.LOG", ':', "KVR",
                               "Korvane : 1 areas processed", false));
    std::string log = *b.host.FileBytes("/work/TOSS.LOG");
    log += Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UTILS") + "\r\n";
    b.Scan(log, "SEAL");
    EXPECT_THAT(b.list.Names(), ElementsAre("UTILS"));
    EXPECT_EQ(b.host.out, "Encountered Korvane Scan at 05 Mar 09:03:07\n");
  }
}

// ---------------------------------------------------------------------------
// Failures: the scan reports them; the run ends with its exit code.

TEST(ScanTosserLogTest, MissingLogIsReportedAndNothingElseHappens) {
  Board b;
  b.host.RemoveFile("/work/FAREA.DAT");
  const TosserScanResult r =
      ScanTosserLog(b.host, b.lookup, b.list, "FAREA.DAT", "NOPE.LOG", "SEAL");
  EXPECT_EQ(b.host.out, "Error: NOPE.LOG not found !\n");
  EXPECT_TRUE(r.log_missing);
  EXPECT_FALSE(r.area_file_missing);
  EXPECT_FALSE(r.area_file_damaged);
  EXPECT_TRUE(r.read_failed.empty());
  EXPECT_THAT(b.list.Names(), IsEmpty());
}

TEST(ScanTosserLogTest, MissingAreaFileIsReported) {
  Board b;
  b.host.AddFile("/work/TOSS.LOG",
                 Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n");
  const TosserScanResult r =
      ScanTosserLog(b.host, b.lookup, b.list, "NOPE.DAT", "TOSS.LOG", "SEAL");
  EXPECT_EQ(b.host.out, "Error: NOPE.DAT not found !\n");
  EXPECT_FALSE(r.log_missing);
  EXPECT_TRUE(r.area_file_missing);
  EXPECT_FALSE(r.area_file_damaged);
  EXPECT_TRUE(r.read_failed.empty());
  EXPECT_THAT(b.list.Names(), IsEmpty());
}

TEST(ScanTosserLogTest, DamagedAreaFileIsReportedOnceAtTheEnd) {
  Board b;
  // The last area's heap runs past the end of the file.
  std::string dat = test::FAreaDatFile(BoardAreas());
  dat.resize(dat.size() - 3);
  b.host.AddFile("/work/FAREA.DAT", dat);
  const std::string log =
      Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UPLOAD") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING C.ZIP D:\\FILES\\UTILS") + "\r\n" +
      Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NEWS") + "\r\n";
  const TosserScanResult r = b.Scan(log, "SEAL");
  // NEWS was found before the stream failed and is answered from the cache
  // afterwards; UTILS is no longer found. The search for UPLOAD ran into the
  // damage, so no area may claim it for all the scan knows: no warning.
  EXPECT_THAT(b.list.Names(), ElementsAre("NEWS", "NEWS"));
  EXPECT_EQ(b.host.out, "Error: FAREA.DAT is damaged\n");
  EXPECT_FALSE(r.area_file_missing);
  EXPECT_TRUE(r.area_file_damaged);
  EXPECT_TRUE(r.read_failed.empty());
}

// An area file whose header gives a record size of 0 cannot be read to its
// end: damaged, and no directory is warned of as unclaimed.
TEST(ScanTosserLogTest, RecordSizeOfZeroIsADamagedAreaFile) {
  test::FAreaDatArea stuck{"NEWS", "D:\\FILES\\NEWS"};
  stuck.length = 0;
  test::AreaDatRecord stuck2{"NEWS", "D:\\FILES\\NEWS", ""};
  stuck2.length = 0;
  for (const std::string& dat :
       {test::FAreaDatFile({stuck, stuck}), test::AreaDatFile({stuck2})}) {
    for (const bool trace : {false, true}) {
      Board b(trace);
      b.host.AddFile("/work/FAREA.DAT", dat);
      const TosserScanResult r =
          b.Scan(Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n",
                 "SEAL");
      EXPECT_TRUE(b.list.Names().empty());
      EXPECT_EQ(b.host.out.find("Warning:"), std::string::npos) << b.host.out;
      EXPECT_TRUE(b.host.out.ends_with("Error: FAREA.DAT is damaged\n"));
      EXPECT_TRUE(r.area_file_damaged);
    }
  }
}

// A 2.x answer is kept even when the search that gave it ran into the
// damage: the stream's failure is for good, so no later search could name an
// area, and the directory is never warned of, traced or not.
TEST(ScanTosserLogTest, DirectoryOfACutShortSearchIsNeverWarnedOf) {
  for (const bool trace : {false, true}) {
    SCOPED_TRACE(trace);
    Board b(trace);
    std::string dat = test::AreaDatFile(
        {{"NEWS", "D:\\FILES\\NEWS", ""}, {"UTILS", "D:\\FILES\\UTILS", ""}});
    dat.pop_back();  // the last record is cut short
    b.host.AddFile("/work/FAREA.DAT", dat);
    const std::string log =
        Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n" +
        Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UPLOAD") + "\r\n" +
        Line('!', "SEAL", "ACCEPTING C.ZIP D:\\FILES\\UPLOAD") + "\r\n" +
        Line('!', "SEAL", "ACCEPTING D.ZIP D:\\FILES\\NEWS") + "\r\n";
    const TosserScanResult r = b.Scan(log, "SEAL");
    EXPECT_THAT(b.list.Names(), ElementsAre("NEWS", "NEWS"));
    EXPECT_EQ(b.host.out.find("Warning:"), std::string::npos) << b.host.out;
    EXPECT_TRUE(b.host.out.ends_with("Error: FAREA.DAT is damaged\n"));
    EXPECT_TRUE(r.area_file_damaged);
  }
}

// ---------------------------------------------------------------------------
// The lookup's cache during a pass.

TEST(ScanTosserLogTest, DirectoryIsSearchedOncePerPass) {
  Board b(/*debug_trace=*/true);
  b.Scan(Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS\\") + "\r\n" +
             Line('!', "SEAL", "ACCEPTING B.ZIP d:\\files\\news") + "\r\n",
         "SEAL");
  EXPECT_THAT(b.list.Names(), ElementsAre("NEWS", "NEWS"));
  const std::string& out = b.host.out;
  EXPECT_EQ(out.find("FindFileList: Searching D:\\FILES\\NEWS\n"), 0u) << out;
  EXPECT_EQ(out.find("FindFileList: Searching", 1), std::string::npos) << out;
  EXPECT_NE(out.find("FindFileList: Cache Hit! \"NEWS\".\n"), std::string::npos)
      << out;
}

TEST(ScanTosserLogTest, CacheIsClosedAfterThePass) {
  Board b;
  b.Scan(Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS") + "\r\n", "SEAL");
  // With the cache closed, a change of the area file is seen at once.
  b.host.AddFile("/work/FAREA.DAT",
                 test::FAreaDatFile({{"OTHER", "D:\\FILES\\NEWS"}}));
  AreaFile file(AreaFileStream::Open(b.host, "FAREA.DAT"));
  std::string area;
  b.lookup.FindFileList("D:\\FILES\\NEWS\\A.ZIP", file, &area);
  EXPECT_EQ(area, "OTHER");
}

// ---------------------------------------------------------------------------
// The look at what the tosser added during the run.

TEST(CheckLogGrowthTest, ReadsOnlyTheNewTextByTheScansRules) {
  const std::string a = Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS");
  const std::string other = Line('+', "SEAL", "End, 1 files processed");
  struct Case {
    std::string what;
    std::string at_scan;
    std::string added;
    bool grew;
    int accepted;
  };
  const std::vector<Case> cases = {
      {"unchanged", a + "\r\n", "", false, 0},
      {"another program's line", a + "\r\n",
       Line('!', "BINK", "ACCEPTING X.ZIP D:\\FILES\\NEWS") + "\r\n", true, 0},
      {"the tosser's other line", a + "\r\n", other + "\r\n", true, 0},
      {"an accepted file", a + "\r\n", a + "\r\n", true, 1},
      {"an accepted file without line end yet", a + "\r\n", a, true, 1},
      {"a half-written line completed", a.substr(0, a.size() - 3),
       a.substr(a.size() - 3) + "\r\n", true, 1},
      {"the rest of a written line", other, "\r\n", true, 0},
      {"after the final mark", a + "\r\n\x1a", other + "\r\n", true, 0},
      {"an open line before the mark is read again", a + "\x1a", other + "\r\n",
       true, 1},
      {"a completion entry in the new text", a + "\r\n",
       a + "\r\n: 19 Dec 04:12:33 KVR  Korvane : 1 areas\r\n", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    const TosserScanResult scan = b.Scan(c.at_scan, "SEAL");
    b.host.AddFile("/work/TOSS.LOG", c.at_scan + c.added);
    const std::unique_ptr<AppendFile> log = b.host.OpenAppend("TOSS.LOG");
    ASSERT_NE(log, nullptr);
    const LogGrowth g = CheckLogGrowth(*log, scan, "SEAL");
    EXPECT_FALSE(g.read_failed);
    EXPECT_EQ(g.grew, c.grew);
    EXPECT_EQ(g.accepted_files, c.accepted);
  }
}

// An AppendFile that notes the lowest offset read through it.
class ReadRecorder final : public AppendFile {
 public:
  explicit ReadRecorder(AppendFile& file) : file_(file) {}
  std::int64_t Size() override { return file_.Size(); }
  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    lowest = std::min(lowest, offset);
    return file_.ReadAt(offset, n, out);
  }
  bool Truncate(std::int64_t size) override { return file_.Truncate(size); }
  bool Append(std::string_view bytes) override { return file_.Append(bytes); }
  bool WriteAt(std::int64_t offset, std::string_view bytes) override {
    return file_.WriteAt(offset, bytes);
  }
  std::optional<FileId> Identity() override { return file_.Identity(); }
  std::unique_ptr<InputFile> Reader() override { return file_.Reader(); }
  bool Sync() override { return file_.Sync(); }
  bool Close() override { return file_.Close(); }
  std::int64_t lowest = INT64_MAX;

 private:
  AppendFile& file_;
};

TEST(CheckLogGrowthTest, NeverReadsWhatTheScanRead) {
  const std::string a = Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS");
  Board b;
  const std::string at_scan = a + "\r\n" + a + "\r\n";
  const TosserScanResult scan = b.Scan(at_scan, "SEAL");
  b.host.AddFile("/work/TOSS.LOG", at_scan + a + "\r\n");
  const std::unique_ptr<AppendFile> log = b.host.OpenAppend("TOSS.LOG");
  ASSERT_NE(log, nullptr);
  ReadRecorder recorder(*log);
  LogGrowth g = CheckLogGrowth(recorder, scan, "SEAL");
  EXPECT_EQ(g.accepted_files, 1);
  EXPECT_EQ(recorder.lowest, static_cast<std::int64_t>(at_scan.size()));

  // A log shorter than the scan found it was cut or replaced: all of it is
  // new text.
  b.host.AddFile("/work/TOSS.LOG", a + "\r\n");
  g = CheckLogGrowth(*log, scan, "SEAL");
  EXPECT_TRUE(g.grew);
  EXPECT_EQ(g.accepted_files, 1);

  // A read error there is reported as such.
  b.host.AddFile("/work/TOSS.LOG", at_scan + a + "\r\n");
  b.host.FailReadsOf("TOSS.LOG", at_scan.size() + 5);
  g = CheckLogGrowth(*log, scan, "SEAL");
  EXPECT_TRUE(g.read_failed);
}

}  // namespace
}  // namespace korvane
