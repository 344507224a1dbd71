// The POSIX host's files that are read, appended to or locked.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "os/host_posix_test_fixture.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;

// count bytes of a pattern that factor and period (after which it shifts)
// vary.
std::string PatternBytes(int count, int factor, int period = INT_MAX) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    // The cast keeps the low eight bits, so without a shift the pattern repeats after at most 256
    // bytes, and data from a wrong offset could look right. With factor 13 and period 977, byte
    // 977 comes from 12701 + 1. The default period leaves i / period at 0.
    bytes += static_cast<char>(i * factor + i / period);
  }
  return bytes;
}

// Cuts [0, size) into eight ranges, each starting skip bytes into its
// eighth, and checks each on a thread of its own, the last one first; true
// when every check held.
bool EachRangeOnAThread(
    std::size_t size, std::size_t skip,
    const std::function<bool(std::size_t begin, std::size_t end)>& check) {
  constexpr std::size_t kRanges = 8;
  const std::size_t step = size / kRanges;
  // Of int rather than bool, because a vector of bool packs its elements into shared words, which
  // threads could not write separately.
  std::vector<int> held(kRanges, 0);  // each written by its thread
  std::vector<std::thread> threads;
  // Counts down from 7 to 0; the test comes before the decrement, so the unsigned r never wraps
  // inside the loop.
  for (std::size_t r = kRanges; r-- > 0;) {
    // r is captured by value, as the loop changes it while the threads run.
    threads.emplace_back([&, r] {
      // The last range takes what the division left over. For 1000000 bytes and a skip of 5, the
      // first range is 5 to 125000 and the last 875005 to 1000000. skip must not exceed an eighth
      // of size.
      const std::size_t end = r + 1 == kRanges ? size : (r + 1) * step;
      held[r] = static_cast<int>(check(r * step + skip, end));
    });
  }
  // All threads must have ended before held is read and before the locals they refer to go away.
  for (std::thread& t : threads) {
    t.join();
  }
  return held == std::vector<int>(kRanges, 1);
}

// 100000 is no multiple of the 4096-byte buffer, so the last read that gives bytes is a short one
// of 1696.
TEST_F(PosixHostTest, InputFileReadsTheWholeFile) {
  const std::string bytes = PatternBytes(100000, 7);
  Put("big", bytes);
  PosixHost host = MakeHost();
  auto in = host.OpenInput("big");
  ASSERT_NE(in, nullptr);
  std::string got;
  char buf[4096];
  while (std::size_t n = in->Read(buf, sizeof buf)) {
    got.append(buf, n);
  }
  EXPECT_EQ(got, bytes);
  // Reading on after the end keeps giving 0.
  EXPECT_EQ(in->Read(buf, sizeof buf), 0u);
  EXPECT_EQ(host.ReadWholeFile("big"), bytes);
  Put("empty", "");
  // An empty file is an empty string, which differs from the nullopt of a file that can't be read.
  EXPECT_EQ(host.ReadWholeFile("empty"), "");
}

TEST_F(PosixHostTest, RangesOfAnInputThenWhatWasAddedSince) {
  const std::string bytes = PatternBytes(300000, 13);
  Put("log", bytes);
  PosixHost host = MakeHost();
  const std::unique_ptr<InputFile> in = host.OpenInput("log");
  ASSERT_NE(in, nullptr);
  // Needed for more than the check: this call moves the file position to 300000, from where the
  // Read at the end of the test starts.
  ASSERT_EQ(in->RangeSize(), bytes.size());
  std::string range(100000, '\0');
  ASSERT_EQ(in->ReadRange(200000, 300000, range.data()), RangeRead::kRead);
  EXPECT_EQ(range, bytes.substr(200000));
  // A Read goes on after the size the ranges were given.
  std::ofstream(dir_ + "log", std::ios::binary | std::ios::app) << "added";
  EXPECT_EQ(ReadAll(*in), "added");
}

TEST_F(PosixHostTest, RangesOfAnInputAreReadFromSeveralThreads) {
  const std::string bytes = PatternBytes(1000000, 13, 977);
  Put("log", bytes);
  PosixHost host = MakeHost();
  const std::unique_ptr<InputFile> in = host.OpenInput("log");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(in->RangeSize(), bytes.size());
  // The check returns a bool instead of using expectations, so the result is judged on the test's
  // own thread after the join. The skip of 5 makes the ranges start at odd offsets.
  EXPECT_TRUE(EachRangeOnAThread(
      bytes.size(), 5, [&](std::size_t begin, std::size_t end) {
        std::string copy(end - begin, '\0');
        return in->ReadRange(begin, end, copy.data()) == RangeRead::kRead &&
               copy == std::string_view(bytes).substr(begin, end - begin);
      }));
  // An empty range succeeds without writing to out, so the byte keeps its value.
  char none = 'x';
  EXPECT_EQ(in->ReadRange(17, 17, &none), RangeRead::kRead);
  EXPECT_EQ(none, 'x');
  // A file cut after its size was taken no longer holds the bytes past its
  // end: a range that reaches past it was cut short, not read.
  ASSERT_EQ(::truncate((dir_ + "log").c_str(), 1000), 0);
  std::string tail(100, '\0');
  EXPECT_EQ(in->ReadRange(950, 1050, tail.data()), RangeRead::kCutShort);
  // A range that ends exactly at the new end of the file is still whole.
  EXPECT_EQ(in->ReadRange(900, 1000, tail.data()), RangeRead::kRead);
  EXPECT_EQ(tail, bytes.substr(900, 100));
}

TEST_F(PosixHostTest, FilesWithoutBytesToReadInRangesAreRead) {
  Put("empty", "");
  PosixHost host = MakeHost();
  auto empty = host.OpenInput("empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->RangeSize(), 0u);
  EXPECT_EQ(ReadAll(*empty), "");
  // Its size says 0, yet it has bytes.
  auto status = host.OpenInput("/proc/self/status");
  // Null on systems without /proc, where this half of the test does nothing.
  if (status != nullptr) {
    EXPECT_EQ(status->RangeSize(), 0u);
    EXPECT_NE(ReadAll(*status).find("Name:"), std::string::npos);
  }
}

TEST_F(PosixHostTest, ReadWholeFileRefusesFilesOver2GiB) {
  const int fd = ::open((dir_ + "huge").c_str(), O_CREAT | O_WRONLY, 0666);
  // A failed open leaves nothing to close.
  // cppcheck-suppress resourceLeak
  ASSERT_GE(fd, 0);
  // Sparse, so the test stays fast and small.
  const int cut = ::ftruncate(fd, static_cast<off_t>(INT32_MAX) + 1);
  ::close(fd);
  // Checked only after the close, so that a failure here leaves no descriptor open. The file is
  // 2147483648 bytes long, one more than INT32_MAX.
  ASSERT_EQ(cut, 0);
  PosixHost host = MakeHost();
  EXPECT_EQ(host.ReadWholeFile("huge"), std::nullopt);
}

TEST_F(PosixHostTest, ReadErrorsAreToldFromTheEndOfTheFile) {
  PosixHost host = MakeHost();
  Put("plain.txt", "abc");
  // Starts with a value that a successful call has to replace, so the check for kOk can't pass by
  // chance.
  ReadStatus status = ReadStatus::kReadFailed;
  EXPECT_EQ(host.ReadWholeFile("plain.txt", &status), "abc");
  EXPECT_EQ(status, ReadStatus::kOk);
  EXPECT_EQ(host.ReadWholeFile("missing.txt", &status), std::nullopt);
  EXPECT_EQ(status, ReadStatus::kNotFound);
  auto in = host.OpenInput("plain.txt");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadAll(*in), "abc");
  EXPECT_FALSE(in->Failed());

  // A regular file whose first read fails with an I/O error.
  if (::access("/proc/self/mem", R_OK) != 0) {
    GTEST_SKIP() << "no /proc/self/mem here";
  }
  EXPECT_EQ(host.ReadWholeFile("/proc/self/mem", &status), std::nullopt);
  EXPECT_EQ(status, ReadStatus::kReadFailed);
  in = host.OpenInput("/proc/self/mem");
  ASSERT_NE(in, nullptr);
  // Read gives nothing, just as for an empty file; Failed() alone tells the two apart.
  EXPECT_EQ(ReadAll(*in), "");
  EXPECT_TRUE(in->Failed());
}

TEST_F(PosixHostTest, FileIdentityFollowsLinksAndCase) {
  PosixHost host = MakeHost();
  Put("Seal.Log", "x");
  Put("other.log", "x");
  // The target is relative to the folder of the link, not to the current directory.
  ASSERT_EQ(::symlink("Seal.Log", (dir_ + "link").c_str()), 0);
  const std::optional<FileId> log = host.FileIdentity("SEAL.LOG");
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(host.FileIdentity("link"), log);
  EXPECT_EQ(host.FileIdentity(dir_ + "Seal.Log"), log);
  // Both files hold the same byte, so the identity must come from the file and not from its
  // contents.
  EXPECT_NE(host.FileIdentity("other.log"), log);
  EXPECT_EQ(host.FileIdentity("missing"), std::nullopt);
}

TEST_F(PosixHostTest, LockIsExclusiveUntilReleased) {
  PosixHost host = MakeHost();
  Put("seal.log", "x");
  EXPECT_EQ(host.LockFile("missing.log", Host::LockMode::kTryOnce).state,
            LockState::kNotFound);
  // first has to stay alive for the checks below, since the lock lasts as long as this object
  // holds it. The name's case differs from the later calls, which must still meet the same lock.
  LockResult first = host.LockFile("SEAL.LOG", Host::LockMode::kTryOnce);
  ASSERT_EQ(first.state, LockState::kHeld);
  ASSERT_NE(first.lock, nullptr);
  // The lock also shuts out a second attempt from the same process and host.
  EXPECT_EQ(host.LockFile("seal.log", Host::LockMode::kTryOnce).state,
            LockState::kBusy);
  // Waiting gives up after the host's lock wait.
  host.SetLockWait(std::chrono::milliseconds(100));
  // A steady clock, so that setting the system time can't disturb the measured wait.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(host.LockFile("seal.log", Host::LockMode::kWait).state,
            LockState::kBusy);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(100));
  first.lock.reset();
  EXPECT_EQ(host.LockFile("seal.log", Host::LockMode::kTryOnce).state,
            LockState::kHeld);
}

TEST_F(PosixHostTest, OpenAppendNeverCreates) {
  PosixHost host = MakeHost();
  EXPECT_EQ(host.OpenAppend("tosser.log"), nullptr);
  // The folder is listed to show that no file appeared under any name.
  EXPECT_THAT(List(dir_), ElementsAre());
}

TEST_F(PosixHostTest, AppendFileReadsCutsAndAppends) {
  Put("Tosser.Log", "line one\r\nline two\x1a");
  PosixHost host = MakeHost();
  auto log = host.OpenAppend("TOSSER.LOG");
  ASSERT_NE(log, nullptr);
  // Two times 8 letters, the line end of 2 and the final 0x1a byte make 19.
  EXPECT_EQ(log->Size(), 19);
  // Filled beforehand to show that ReadAt replaces the contents instead of adding to them.
  std::string got = "junk";
  // Only one byte lies past offset 18, so a read that reaches over the end succeeds with what
  // there is.
  EXPECT_TRUE(log->ReadAt(18, 10, &got));
  EXPECT_EQ(got, "\x1a");
  EXPECT_TRUE(log->ReadAt(5, 3, &got));
  EXPECT_EQ(got, "one");
  // Reading right at the end is a success with no bytes, unlike the negative offset below.
  EXPECT_TRUE(log->ReadAt(19, 4, &got));
  EXPECT_EQ(got, "");
  EXPECT_FALSE(log->ReadAt(-1, 4, &got));
  // Cuts off just the 0x1a byte at offset 18. The 9 bytes appended next bring the size to 27.
  EXPECT_TRUE(log->Truncate(18));
  EXPECT_TRUE(log->Append("\r\nentry\r\n"));
  EXPECT_EQ(log->Size(), 27);
  EXPECT_FALSE(log->Truncate(-1));
  log.reset();
  EXPECT_EQ(Get("Tosser.Log"), "line one\r\nline two\r\nentry\r\n");
  EXPECT_THAT(List(dir_), ElementsAre("Tosser.Log"));
}

TEST_F(PosixHostTest, AppendFileStaysWithTheFileItOpened) {
  Put("seal.log", "old line\r\n\x1a\x1a");
  PosixHost host = MakeHost();
  auto log = host.OpenAppend("seal.log");
  ASSERT_NE(log, nullptr);
  const std::optional<FileId> opened = log->Identity();
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened, host.FileIdentity("seal.log"));
  // Rotated: renamed, and a new log made under the name.
  ASSERT_EQ(::rename("seal.log", "seal.log.1"), 0);
  Put("seal.log", "");
  // The open file keeps its identity through the rename, while the name now leads to the new,
  // empty file.
  EXPECT_EQ(log->Identity(), opened);
  EXPECT_NE(host.FileIdentity("seal.log"), opened);
  const std::unique_ptr<InputFile> reader = log->Reader();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadAll(*reader), "old line\r\n\x1a\x1a");
  // Writing at an offset writes there, although the file appends.
  EXPECT_TRUE(log->WriteAt(10, "\n\n"));
  // Landing after the two newlines shows that WriteAt gave the file its append flag back.
  EXPECT_TRUE(log->Append("entry\r\n"));
  EXPECT_TRUE(log->Sync());
  EXPECT_TRUE(log->Close());
  // Once closed, the object refuses to append, and a second Close reports failure.
  EXPECT_FALSE(log->Append("more"));
  EXPECT_FALSE(log->Close());
  EXPECT_EQ(Get("seal.log.1"), "old line\r\n\n\nentry\r\n");
  EXPECT_EQ(Get("seal.log"), "");
}

TEST_F(PosixHostTest, OpenReadReadsButNeverWrites) {
  Put("seal.log", "line\r\n");
  PosixHost host = MakeHost();
  auto log = host.OpenRead("SEAL.LOG");
  ASSERT_NE(log, nullptr);
  std::string got;
  EXPECT_TRUE(log->ReadAt(0, 4, &got));
  EXPECT_EQ(got, "line");
  // The file itself was opened without write access, so the content checked below must be
  // unchanged.
  EXPECT_FALSE(log->Append("x"));
  EXPECT_FALSE(log->WriteAt(0, "x"));
  EXPECT_EQ(Get("seal.log"), "line\r\n");
  EXPECT_EQ(host.OpenRead("missing.log"), nullptr);
}

TEST_F(PosixHostTest, ListFolderGivesRegularFilesAndWhenTheyChanged) {
  MakeDir("logs");
  MakeDir("logs/sub");
  Put("logs/seal.log", "a");
  Put("logs/seal.log.1", "b");
  ASSERT_EQ(::symlink("seal.log.1", "logs/link"), 0);
  // The access time is left alone and the modification time set to 1000 s after the epoch.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "logs/seal.log.1", times, 0), 0);
  PosixHost host = MakeHost();
  std::vector<FolderFile> files = host.ListFolder("LOGS");
  // ListFolder promises no order, so the files are sorted by name for the checks.
  std::sort(
      files.begin(), files.end(),
      [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
  // The folder logs/sub is not counted, while the link to a regular file is.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "link");
  EXPECT_EQ(files[1].name, "seal.log");
  EXPECT_EQ(files[2].name, "seal.log.1");
  EXPECT_EQ(files[2].modified, std::int64_t{1000} * 1'000'000'000);
  // The link is reported with the time of its target, not its own.
  EXPECT_EQ(files[0].modified, files[2].modified);
  EXPECT_GT(files[1].modified, files[2].modified);
  EXPECT_TRUE(host.ListFolder("nowhere").empty());
}

}  // namespace
}  // namespace korvane
