#include "tosser/rotated_log.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/fake_host.h"
#include "testing/chunked_input_file.h"
#include "text/line_reader.h"

namespace korvane {
namespace {

const std::string kEntry =
    ": 18 Dec 23:00:00 KVR  Korvane : 1 areas processed\r\n";
const std::string kLine = "! 19 Dec 04:10:00 SEAL ACCEPTING A.ZIP D:\\A\r\n";

bool Holds(const std::string& log, const std::string& tosser = "SEAL") {
  FakeHost host;
  host.AddFile("/work/SEAL.LOG", log);
  const std::unique_ptr<AppendFile> file = host.OpenRead("SEAL.LOG");
  bool read_failed = true;
  const bool holds =
      HoldsCompletionEntry(*file, LogRules(tosser), &read_failed);
  EXPECT_FALSE(read_failed);
  return holds;
}

// The entry is looked for from the end back, line by line, with the scan's
// own rules for what ends a line and what a line is.
TEST(HoldsCompletionEntryTest, FindsAnEntryWhereTheScanWould) {
  const std::string block(std::size_t{64} * 1024, 'x');
  EXPECT_FALSE(Holds(""));
  EXPECT_FALSE(Holds(kLine + kLine));
  EXPECT_TRUE(Holds(kEntry));
  EXPECT_TRUE(Holds(kEntry.substr(0, kEntry.size() - 2)));  // no line end
  EXPECT_TRUE(Holds(kLine + kEntry + kLine));
  EXPECT_TRUE(Holds(kEntry + block + "\r\n" + block + kLine));
  // Across the boundary of a read from the end.
  for (std::size_t before :
       {std::size_t{10}, std::size_t{30}, std::size_t{60}}) {
    std::string log = kLine;
    log += kEntry;
    log += std::string(std::size_t{64} * 1024 - before, 'y');
    EXPECT_TRUE(Holds(log)) << before;
  }
  EXPECT_TRUE(Holds(kLine + "\x1a" + kEntry + "\x1a\x1a"));
  EXPECT_TRUE(
      Holds("junk\x1a" + kEntry.substr(0, 30)));  // a Ctrl-Z ends a line
  // Not an entry: the tag elsewhere, or a blanked-out one.
  EXPECT_FALSE(Holds("x" + kEntry));
  EXPECT_FALSE(Holds(std::string(kEntry.size() - 2, ' ') + "\r\n"));
  // A line longer than a line is kept is decided by its start.
  EXPECT_TRUE(Holds(kEntry.substr(0, kEntry.size() - 2) + block + block));
  EXPECT_FALSE(Holds(block + block + kEntry.substr(0, kEntry.size() - 2)));
  // In htick's log, Korvane's entries are the same lines.
  EXPECT_TRUE(Holds("2026-12-19 04:10:00 something\n" + kEntry, "HTICK"));
}

TEST(FindCompletionEntryTest, LooksNoFurtherBackThanAsked) {
  FakeHost host;
  // (It reads 64 KB at a time.)
  const std::string pad(std::size_t{200} * 1024, 'p');
  host.AddFile("/work/SEAL.LOG", kEntry + pad + "\r\n" + kLine);
  const std::unique_ptr<AppendFile> file = host.OpenRead("SEAL.LOG");
  bool read_failed = true;
  const LogRules rules("SEAL");
  EXPECT_EQ(FindCompletionEntry(*file, rules, std::uint64_t{100} * 1024,
                                &read_failed),
            EntrySearch::kNotWithin);
  EXPECT_EQ(FindCompletionEntry(*file, rules, 1 << 20, &read_failed),
            EntrySearch::kFound);
  host.AddFile("/work/SEAL.LOG", pad + kLine);
  EXPECT_EQ(FindCompletionEntry(*file, rules, 1 << 20, &read_failed),
            EntrySearch::kNone);
  EXPECT_FALSE(read_failed);
  host.FailReadsOf("SEAL.LOG", 0);
  EXPECT_EQ(FindCompletionEntry(*file, rules, 1 << 20, &read_failed),
            EntrySearch::kNotWithin);
  EXPECT_TRUE(read_failed);
}

// A log whose size was taken a moment before it was cut short: its reads
// give fewer bytes than that size.
class CutLog final : public AppendFile {
 public:
  CutLog(std::string bytes, std::int64_t size_before)
      : bytes_(std::move(bytes)), size_before_(size_before) {}
  std::int64_t Size() override { return size_before_; }
  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    const auto at = static_cast<std::size_t>(offset);
    *out = at < bytes_.size() ? bytes_.substr(at, n) : std::string();
    return true;
  }
  bool Truncate(std::int64_t) override { return false; }
  bool Append(std::string_view) override { return false; }
  bool WriteAt(std::int64_t, std::string_view) override { return false; }
  std::optional<FileId> Identity() override { return std::nullopt; }
  std::unique_ptr<InputFile> Reader() override { return nullptr; }
  bool Sync() override { return true; }
  bool Close() override { return true; }

 private:
  std::string bytes_;
  std::int64_t size_before_;
};

// A log cut short between the look at its size and the read is a failed
// read that says so; an I/O error is one that does not.
TEST(FindCompletionEntryTest, TellsALogCutShortMeanwhile) {
  const LogRules rules("SEAL");
  CutLog cut(kLine, static_cast<std::int64_t>(2 * kLine.size()));
  bool read_failed = false;
  bool cut_short = false;
  EXPECT_EQ(FindCompletionEntry(cut, rules, 1 << 20, &read_failed, &cut_short),
            EntrySearch::kNotWithin);
  EXPECT_TRUE(read_failed);
  EXPECT_TRUE(cut_short);

  FakeHost host;
  host.AddFile("/work/SEAL.LOG", kLine + kLine);
  const std::unique_ptr<AppendFile> file = host.OpenRead("SEAL.LOG");
  host.FailReadsOf("SEAL.LOG", 0);
  cut_short = false;
  EXPECT_EQ(
      FindCompletionEntry(*file, rules, 1 << 20, &read_failed, &cut_short),
      EntrySearch::kNotWithin);
  EXPECT_TRUE(read_failed);
  EXPECT_FALSE(cut_short);
}

class NewestCopyTest : public testing::Test {
 protected:
  void SetUp() override { host_.AddFile("/work/logs/seal.log", kLine); }

  // The copy found beside the log named name, or "" for none.
  std::string Newest(const std::string& name, bool* compressed = nullptr) {
    const std::unique_ptr<AppendFile> log = host_.OpenRead(name);
    EXPECT_NE(log, nullptr);
    RotatedCopy copy;
    if (!FindNewestRotatedCopy(host_, name, *log, &copy)) {
      return "";
    }
    if (compressed != nullptr) {
      *compressed = copy.compressed;
    }
    return copy.path;
  }

  FakeHost host_;
};

TEST_F(NewestCopyTest, NamesBesideTheLogThatContinueItsName) {
  EXPECT_EQ(Newest("logs/seal.log"), "");
  for (const std::string other : {"seal.logs", "seal.log.", "xseal.log.1",
                                  "seal.lo.1", "sub/seal.log.1"}) {
    host_.AddFile("/work/logs/" + other, kLine);
  }
  EXPECT_EQ(Newest("logs/seal.log"), "");
  for (const std::string name :
       {"seal.log.1", "seal.log-20270101", "SEAL.LOG.OLD", "seal.log.2.gz"}) {
    host_.AddFile("/work/logs/" + name, kLine);  // the newest now
    bool compressed = true;
    EXPECT_EQ(Newest("logs/seal.log", &compressed), "logs/" + name);
    EXPECT_EQ(compressed, name.ends_with(".gz"));
  }
  // The log's name as typed, in another case, finds them too.
  EXPECT_EQ(Newest("logs/SEAL.LOG"), "logs/seal.log.2.gz");
}

TEST_F(NewestCopyTest, TheLastModifiedIsTheNewest) {
  host_.AddFile("/work/logs/seal.log.1", kLine);
  host_.AddFile("/work/logs/seal.log.2", kLine);
  host_.AddFile("/work/logs/seal.log.3.xz", kLine);
  host_.SetModified("/work/logs/seal.log.1", 300);
  host_.SetModified("/work/logs/seal.log.2", 200);
  host_.SetModified("/work/logs/seal.log.3.xz", 100);
  EXPECT_EQ(Newest("logs/seal.log"), "logs/seal.log.1");
  host_.SetModified("/work/logs/seal.log.3.xz", 400);
  bool compressed = false;
  EXPECT_EQ(Newest("logs/seal.log", &compressed), "logs/seal.log.3.xz");
  EXPECT_TRUE(compressed);
}

// What the scan reads: the copy (its final marks set aside, its last line
// ended), then the log.
TEST(ReadCopyFirstTest, CopyThenLog) {
  struct Case {
    std::string copy;
    std::string delivered;  // of the copy
  };
  const std::vector<Case> cases = {
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb\r\n"},
      {"a\r\n\x1a\x1a", "a\r\n"},
      {"a\x1a"
       "b\x1a",
       "a\x1a"
       "b\r\n"},
      {"", ""},
      {"\x1a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.copy));
    FakeHost host;
    host.AddFile("/work/seal.log.1", c.copy);
    std::unique_ptr<InputFile> log =
        std::make_unique<ChunkedInputFile>("log\r\n", 2);
    std::uint64_t prefix = 99;
    bool failed = true;
    ASSERT_TRUE(ReadCopyFirst(host, "seal.log.1", &log, &prefix, &failed));
    std::string all;
    char buf[3];
    for (std::size_t n; (n = log->Read(buf, sizeof buf)) > 0;) {
      all.append(buf, n);
    }
    EXPECT_EQ(all, c.delivered + "log\r\n");
    EXPECT_EQ(prefix, c.delivered.size());
    EXPECT_FALSE(failed);
    EXPECT_FALSE(log->Failed());
  }
  FakeHost host;
  std::unique_ptr<InputFile> log = std::make_unique<ChunkedInputFile>("log");
  std::uint64_t prefix = 0;
  bool failed = false;
  EXPECT_FALSE(ReadCopyFirst(host, "gone.1", &log, &prefix, &failed));
  ASSERT_NE(log, nullptr);  // the log is read alone
}

}  // namespace
}  // namespace korvane
