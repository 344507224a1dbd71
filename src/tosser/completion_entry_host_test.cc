// The completion entry on a real file of the host's own: a tosser that
// writes its line between the last look at the log and the entry (through
// a file of its own, as a tosser does), on a log ending in CR LF and on one
// ending in Ctrl-Z bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "tosser/completion_entry.h"
#include "tosser/log_line.h"
#include "tosser/rotated_log.h"

#if defined(_WIN32)
#include "os/host_windows.h"
#else
#include "os/host_posix.h"
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;

const std::string kNews =
    "! 19 Dec 04:10:00 SEAL ACCEPTING FNEWS351.ZIP D:\\FILES\\NEWS\\\r\n";
const std::string kLate =
    "! 19 Dec 04:12:33 SEAL ACCEPTING PKZ204G.EXE D:\\FILES\\UTILS\\\r\n";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The log as Korvane opened it; its first Append lets the tosser write
// first.
class LateTosser final : public AppendFile {
 public:
  LateTosser(std::unique_ptr<AppendFile> file, fs::path path)
      : file_(std::move(file)), path_(std::move(path)) {}
  std::int64_t Size() override { return file_->Size(); }
  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    return file_->ReadAt(offset, n, out);
  }
  bool Truncate(std::int64_t size) override { return file_->Truncate(size); }
  bool Append(std::string_view bytes) override {
    if (!wrote_) {
      wrote_ = true;
      std::ofstream(path_, std::ios::binary | std::ios::app) << kLate;
    }
    return file_->Append(bytes);
  }
  bool WriteAt(std::int64_t offset, std::string_view bytes) override {
    return file_->WriteAt(offset, bytes);
  }
  std::optional<FileId> Identity() override { return file_->Identity(); }
  std::unique_ptr<InputFile> Reader() override { return file_->Reader(); }
  bool Sync() override { return file_->Sync(); }
  bool Close() override { return file_->Close(); }

 private:
  std::unique_ptr<AppendFile> file_;
  fs::path path_;
  bool wrote_ = false;
};

class HostEntryTest : public testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own, whoever else runs these tests at the same time.
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() /
             ("korvane-entry-test-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
#if defined(_WIN32)
  WindowsHost host_;
#else
  PosixHost host_{0, nullptr};
#endif
};

TEST_F(HostEntryTest, EntryOvertakenByTheTosserIsBlankedAndItsLineKept) {
  for (const std::string ending : {"", "\x1a", "\x1a\x1a\x1a"}) {
    SCOPED_TRACE(testing::PrintToString(ending));
    const fs::path log = dir_ / "SEAL.LOG";
    std::ofstream(log, std::ios::binary | std::ios::trunc) << kNews + ending;
    std::unique_ptr<AppendFile> opened = host_.OpenAppend(log.string());
    ASSERT_NE(opened, nullptr);
    LateTosser file(std::move(opened), log);
    EXPECT_EQ(AppendEntryTo(host_, file, ':', "KVR",
                            "Korvane : 1 areas processed", false),
              EntryOutcome::kOvertaken);
    const std::string after = ReadBytes(log);
    // Every byte of the tosser's is there, the marks too: the entry did not
    // stand right after them.
    std::string kept = kNews;
    kept += ending;
    kept += kLate;
    ASSERT_EQ(after.substr(0, kept.size()), kept);
    const std::string blanked = after.substr(kept.size());
    EXPECT_EQ(blanked.find_first_not_of(' '), blanked.size() - 2) << blanked;
    EXPECT_TRUE(blanked.ends_with("\r\n"));
    // The next run sees no entry, so it reads the late line.
    const std::unique_ptr<AppendFile> again = host_.OpenRead(log.string());
    ASSERT_NE(again, nullptr);
    bool read_failed = true;
    EXPECT_FALSE(HoldsCompletionEntry(*again, LogRules("SEAL"), &read_failed));
    EXPECT_FALSE(read_failed);
  }
}

TEST_F(HostEntryTest, EntryThatLandsWhereTheLogEndedIsKept) {
  const fs::path log = dir_ / "SEAL.LOG";
  std::ofstream(log, std::ios::binary) << kNews + "\x1a";
  std::unique_ptr<AppendFile> opened = host_.OpenAppend(log.string());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(AppendEntryTo(host_, *opened, ':', "KVR",
                          "Korvane : 1 areas processed", false),
            EntryOutcome::kWritten);
  const std::string after = ReadBytes(log);
  ASSERT_EQ(after.substr(0, kNews.size() + 1), kNews + "\n");
  const std::unique_ptr<AppendFile> again = host_.OpenRead(log.string());
  ASSERT_NE(again, nullptr);
  bool read_failed = true;
  EXPECT_TRUE(HoldsCompletionEntry(*again, LogRules("SEAL"), &read_failed));
}

}  // namespace
}  // namespace korvane
