// The Windows host's files that are read, appended to or locked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "os/host_windows_test_fixture.h"

namespace korvane {
namespace {

TEST_F(WindowsHostTest, OpenInputReadsFilesOnlyAndSharesThem) {
  WindowsHost host;
  Put("area.lst", "NEWS UTILS\r\n");
  fs::create_directory(dir_ / "folder");
  const std::unique_ptr<InputFile> in = host.OpenInput("AREA.LST");
  ASSERT_NE(in, nullptr);
  // Another program may write the file meanwhile.
  {
    std::ofstream other(dir_ / "area.lst", std::ios::binary | std::ios::app);
    other << "MORE\r\n";
    EXPECT_TRUE(other.good());
  }
  // The reader was opened before the second line was added and still sees it: nothing is copied at
  // opening.
  EXPECT_EQ(ReadAll(*in), "NEWS UTILS\r\nMORE\r\n");
  EXPECT_EQ(host.OpenInput("folder"), nullptr);
  EXPECT_EQ(host.OpenInput("NUL"), nullptr);
  EXPECT_EQ(host.OpenInput("folder\\NUL"), nullptr);
  EXPECT_EQ(host.OpenInput("CON"), nullptr);
  EXPECT_EQ(host.OpenInput("missing"), nullptr);
  EXPECT_EQ(host.ReadWholeFile(dir_text_ + "Area.Lst"),
            std::optional<std::string>("NEWS UTILS\r\nMORE\r\n"));
  EXPECT_EQ(host.ReadWholeFile("NUL"), std::nullopt);
  EXPECT_EQ(host.ReadWholeFile("folder"), std::nullopt);
}

// Paths longer than MAX_PATH are opened and written all the same.
TEST_F(WindowsHostTest, LongPaths) {
  WindowsHost host;
  // The folders, made and removed through the long form the test knows.
  std::vector<std::wstring> folders;
  // The prefix is written out here and not taken from LongForm, so an error in LongForm cannot
  // hide itself.
  std::wstring deep = L"\\\\?\\" + Widen(dir_text_);
  std::string relative;
  // Six names of 60 characters, each with a backslash, make 366 characters, past MAX_PATH (260)
  // whatever the length of dir_text_. Each single name stays below the file system's own limit of
  // 255.
  for (int i = 0; i < 6; ++i) {
    const std::string part(60, static_cast<char>('a' + i));
    deep += Widen(part);
    relative += part + "\\";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    folders.push_back(deep);
    deep += L"\\";
  }
  ASSERT_GT(dir_text_.size() + relative.size(), std::size_t{MAX_PATH});
  {
    const std::unique_ptr<OutputFile> out =
        host.CreateOutput(relative + "OUT.BAT");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Write("MAKEFB A \n"));
    EXPECT_TRUE(out->Commit());
  }
  EXPECT_EQ(host.ReadWholeFile(relative + "out.bat"),
            std::optional<std::string>("MAKEFB A \r\n"));
  {
    // The block closes the reader before the clean-up: a deleted file can stay in its folder while
    // a handle to it is open, and the folder could then not be removed.
    const std::unique_ptr<InputFile> in = host.OpenInput(relative + "OUT.BAT");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadAll(*in), "MAKEFB A \r\n");
  }
  EXPECT_NE(host.OpenAppend(dir_text_ + relative + "OUT.BAT"), nullptr);
  // Asked for in small letters, the name comes back in capitals, as it was created.
  EXPECT_EQ(host.LocateFile("out.bat", {relative}),
            dir_text_ + relative + "OUT.BAT");
  // Remove it again: the folder's removal knows no long paths.
  EXPECT_TRUE(DeleteFileW((deep + L"OUT.BAT").c_str()));
  // Deepest folder first, as RemoveDirectoryW removes only empty ones.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    EXPECT_TRUE(RemoveDirectoryW(it->c_str()));
  }
}

TEST_F(WindowsHostTest, AppendSharesTheLogAndWritesAtItsEnd) {
  WindowsHost host;
  Put("SEAL.LOG", "line one\r\n\x1a");
  const std::unique_ptr<AppendFile> log = host.OpenAppend("seal.log");
  ASSERT_NE(log, nullptr);
  // Eight letters and blanks, CR LF and the single byte 0x1A make 11.
  EXPECT_EQ(log->Size(), 11);
  std::string bytes;
  // Only 6 bytes follow offset 5. A range that runs past the end is cut short and still counts as
  // a success.
  EXPECT_TRUE(log->ReadAt(5, 100, &bytes));
  EXPECT_EQ(bytes, "one\r\n\x1a");
  // Drops just the 0x1A byte, so that the next entry follows the line end directly.
  EXPECT_TRUE(log->Truncate(10));
  // The tosser goes on writing through a handle of its own.
  const HANDLE tosser =
      CreateFileW((dir_ / "SEAL.LOG").wstring().c_str(), FILE_APPEND_DATA,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(tosser, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(tosser, "tosser\r\n", 8, &done, nullptr));
  // The tosser's 8 bytes moved the end from 10 to 18 after the Truncate. An Append that remembered
  // 10 would overwrite them.
  EXPECT_TRUE(log->Append(": entry\r\n"));
  CloseHandle(tosser);
  // 10 bytes left by the Truncate, 8 from the tosser and 9 from the entry.
  EXPECT_EQ(log->Size(), 27);
  EXPECT_EQ(Get("SEAL.LOG"), "line one\r\ntosser\r\n: entry\r\n");
  // Reading exactly at the end succeeds and empties bytes, which still held the earlier range.
  EXPECT_TRUE(log->ReadAt(27, 10, &bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(log->ReadAt(-1, 10, &bytes));
  EXPECT_EQ(host.OpenAppend("missing.log"), nullptr);
  fs::create_directory(dir_ / "folder");
  EXPECT_EQ(host.OpenAppend("folder"), nullptr);
}

TEST_F(WindowsHostTest, FileIdentityTellsTheSameFileByAnyName) {
  WindowsHost host;
  Put("SEAL.LOG", "x");
  // The same content as SEAL.LOG, so that only the file itself can tell the two apart.
  Put("OTHER.LOG", "x");
  fs::create_directory(dir_ / "sub");
  const std::optional<FileId> log = host.FileIdentity("seal.log");
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(host.FileIdentity(dir_text_ + "SEAL.LOG"), log);
  // The full path drops "sub\.." before the file is opened.
  EXPECT_EQ(host.FileIdentity("sub\\..\\Seal.Log"), log);
  EXPECT_NE(host.FileIdentity("OTHER.LOG"), log);
  EXPECT_EQ(host.FileIdentity("missing"), std::nullopt);
  EXPECT_EQ(host.FileIdentity("NUL"), std::nullopt);
  // Also for a file another program holds open without sharing.
  const HANDLE held =
      CreateFileW((dir_ / "SEAL.LOG").wstring().c_str(), GENERIC_READ, 0,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(host.FileIdentity("SEAL.LOG"), log);
  CloseHandle(held);
}

// The lock covers one byte far beyond the data: the tosser may go on
// writing, and a second lock waits.
TEST_F(WindowsHostTest, LockExcludesOtherLocksButNotWriters) {
  WindowsHost host;
  // Keeps the kWait call below short; the 250 ms it is checked against leave room for coarse
  // timers.
  host.SetLockWait(std::chrono::milliseconds(300));
  Put("SEAL.LOG", "line\r\n");
  LockResult first = host.LockFile("seal.log", Host::LockMode::kTryOnce);
  ASSERT_EQ(first.state, LockState::kHeld);
  ASSERT_NE(first.lock, nullptr);
  {
    std::ofstream tosser(dir_ / "SEAL.LOG", std::ios::binary | std::ios::app);
    tosser << "more\r\n";
    EXPECT_TRUE(tosser.good());
  }
  // Windows enforces byte-range locks on reads and writes through other handles, so a lock over
  // the data itself would make this read or the write above fail.
  EXPECT_EQ(Get("SEAL.LOG"), "line\r\nmore\r\n");
  // The second lock is refused although the same process holds the first.
  EXPECT_EQ(host.LockFile("SEAL.LOG", Host::LockMode::kTryOnce).state,
            LockState::kBusy);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(host.LockFile("SEAL.LOG", Host::LockMode::kWait).state,
            LockState::kBusy);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(250));
  // Destroying the lock object releases the lock; the same call that was busy above now succeeds.
  first.lock.reset();
  EXPECT_EQ(host.LockFile("SEAL.LOG", Host::LockMode::kTryOnce).state,
            LockState::kHeld);
  // A missing file is reported as such even with kWait, and not as busy.
  EXPECT_EQ(host.LockFile("missing.log", Host::LockMode::kWait).state,
            LockState::kNotFound);
  EXPECT_EQ(host.LockFile("NUL", Host::LockMode::kWait).state,
            LockState::kNotFound);
}

TEST_F(WindowsHostTest, WholeFileReadsTellWhyTheyFailed) {
  WindowsHost host;
  Put("AREA.LST", "NEWS\r\n");
  fs::create_directory(dir_ / "folder");
  // Status starts with a value other than the expected one, here and in the loop, so a call that
  // left it untouched would be noticed.
  ReadStatus status = ReadStatus::kReadFailed;
  EXPECT_EQ(host.ReadWholeFile("area.lst", &status),
            std::optional<std::string>("NEWS\r\n"));
  EXPECT_EQ(status, ReadStatus::kOk);
  // A folder and a device count as not found, just like a missing file: OpenDiskFile answers all
  // three with the same invalid handle.
  for (const char* path : {"missing", "folder", "NUL"}) {
    SCOPED_TRACE(path);
    status = ReadStatus::kOk;
    EXPECT_EQ(host.ReadWholeFile(path, &status), std::nullopt);
    EXPECT_EQ(status, ReadStatus::kNotFound);
  }
  const std::unique_ptr<InputFile> in = host.OpenInput("AREA.LST");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadAll(*in), "NEWS\r\n");
  // Having reached the end is not a failure.
  EXPECT_FALSE(in->Failed());
}

}  // namespace
}  // namespace korvane
