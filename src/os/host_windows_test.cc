#include "os/host_windows.h"

#include "os/windows_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

// Restores an environment variable when it goes.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    char buf[32767];
    const DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    if (n > 0 && n < sizeof buf) {
      old_ = std::string(buf, n);
    }
    SetEnvironmentVariableA(name, value.c_str());
  }
  ~ScopedEnv() {
    SetEnvironmentVariableA(name_, old_ ? old_->c_str() : nullptr);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Each test works in a fresh temporary folder, which is also the current
// directory while the test runs.
class WindowsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() /
             ("korvane-host-test-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    dir_text_ = CurrentDirectoryText();
  }

  void TearDown() override {
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The current directory as the system gives it, ending in '\'.
  static std::string CurrentDirectoryText() {
    char buf[MAX_PATH * 4];
    const DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    std::string dir(buf, n);
    if (dir.back() != '\\') {
      dir += '\\';
    }
    return dir;
  }

  void Put(const std::string& rel, const std::string& bytes) {
    std::ofstream f(dir_ / rel, std::ios::binary);
    f << bytes;
    ASSERT_TRUE(f.good()) << rel;
  }

  std::optional<std::string> Get(const std::string& rel) {
    std::ifstream f(dir_ / rel, std::ios::binary);
    if (!f) {
      return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  std::vector<std::string> List() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string ReadAll(InputFile& in) {
    std::string all;
    char buf[3];
    while (std::size_t n = in.Read(buf, sizeof buf)) {
      all.append(buf, n);
    }
    return all;
  }

  // The arguments the recorder received, read back from its file.
  std::vector<std::string> Recorded(const std::string& rel) {
    std::vector<std::string> args;
    const std::optional<std::string> bytes = Get(rel);
    if (!bytes) {
      return args;
    }
    std::size_t start = 0;
    while (start < bytes->size()) {
      const std::size_t nul = bytes->find('\0', start);
      args.push_back(bytes->substr(start, nul - start));
      start = nul + 1;
    }
    return args;
  }

  fs::path dir_;
  std::string dir_text_;
  fs::path old_cwd_;
};

TEST_F(WindowsHostTest, CurrentDirectoryIsADrivePathEndingInBackslash) {
  WindowsHost host;
  const std::string cwd = host.CurrentDirectory();
  ASSERT_GE(cwd.size(), 3u);
  EXPECT_EQ(cwd[1], ':');
  EXPECT_EQ(cwd.back(), '\\');
  EXPECT_EQ(Lower(cwd), Lower(dir_text_));
  EXPECT_EQ(host.SystemConfigDirectory(), "");
}

TEST_F(WindowsHostTest, ArgumentZeroIsTheRunningExecutable) {
  WindowsHost host;
  char self[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  ASSERT_FALSE(host.Arguments().empty());
  EXPECT_EQ(Lower(host.Arguments()[0]), Lower(std::string(self, n)));
}

TEST_F(WindowsHostTest, LocateFileGivesTheFullPathAsTheFileSystemSpellsIt) {
  WindowsHost host;
  Put("KORVANE.INI", "x");
  fs::create_directory(dir_ / "sub");
  fs::create_directory(dir_ / "sub" / "Dir.Ini");
  EXPECT_EQ(host.LocateFile("korvane.INI", {"", "sub", dir_text_}),
            dir_text_ + "KORVANE.INI");
  // Relative folders count from the current directory; a folder of that
  // name is no file, and a device name is no file either.
  EXPECT_EQ(host.LocateFile("korvane.ini", {"sub\\", "."}),
            dir_text_ + "KORVANE.INI");
  EXPECT_EQ(host.LocateFile("dir.ini", {"sub"}), std::nullopt);
  EXPECT_EQ(host.LocateFile("NUL", {dir_text_}), std::nullopt);
  EXPECT_EQ(host.LocateFile("none.ini", {dir_text_}), std::nullopt);
}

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
  std::wstring deep = L"\\\\?\\" + Widen(dir_text_);
  std::string relative;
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
    const std::unique_ptr<OutputFile> out = host.CreateOutput(relative + "OUT.BAT");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Write("MAKEFB A \n"));
    EXPECT_TRUE(out->Commit());
  }
  EXPECT_EQ(host.ReadWholeFile(relative + "out.bat"),
            std::optional<std::string>("MAKEFB A \r\n"));
  {
    const std::unique_ptr<InputFile> in = host.OpenInput(relative + "OUT.BAT");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadAll(*in), "MAKEFB A \r\n");
  }
  EXPECT_NE(host.OpenAppend(dir_text_ + relative + "OUT.BAT"), nullptr);
  EXPECT_EQ(host.LocateFile("out.bat", {relative}),
            dir_text_ + relative + "OUT.BAT");
  // Remove it again: the folder's removal knows no long paths.
  EXPECT_TRUE(DeleteFileW((deep + L"OUT.BAT").c_str()));
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    EXPECT_TRUE(RemoveDirectoryW(it->c_str()));
  }
}

TEST_F(WindowsHostTest, OutputEndsLinesWithCrLfAndReplacesOnCommit) {
  WindowsHost host;
  Put("OUT.BAT", "old\r\n");
  {
    const std::unique_ptr<OutputFile> out = host.CreateOutput("out.bat");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Write("MAKEFB A \nMAKEFB B"));
    EXPECT_TRUE(out->Write(" \n"));
    EXPECT_EQ(Get("OUT.BAT"), "old\r\n");  // nothing visible yet
    EXPECT_TRUE(out->Commit());
  }
  EXPECT_EQ(Get("OUT.BAT"), "MAKEFB A \r\nMAKEFB B \r\n");
  // The name keeps the spelling of the file it replaced; no temporary file
  // stays behind.
  EXPECT_THAT(List(), ElementsAre("OUT.BAT"));

  // Without Commit the old file stays as it was.
  {
    const std::unique_ptr<OutputFile> out = host.CreateOutput("OUT.BAT");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Write("lost\n"));
  }
  EXPECT_EQ(Get("OUT.BAT"), "MAKEFB A \r\nMAKEFB B \r\n");
  EXPECT_THAT(List(), ElementsAre("OUT.BAT"));

  EXPECT_EQ(host.CreateOutput("nodir\\out.bat"), nullptr);
}

TEST_F(WindowsHostTest, OutputOverADirectoryFailsAndLeavesIt) {
  WindowsHost host;
  fs::create_directory(dir_ / "OUT.BAT");
  {
    const std::unique_ptr<OutputFile> out = host.CreateOutput("OUT.BAT");
    if (out != nullptr) {
      out->Write("x\n");
      EXPECT_FALSE(out->Commit());
    }
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "OUT.BAT"));
  EXPECT_THAT(List(), ElementsAre("OUT.BAT"));
}

TEST_F(WindowsHostTest, DevicesAreWrittenInPlace) {
  WindowsHost host;
  for (const char* device : {"NUL", "nul", "sub\\NUL"}) {
    SCOPED_TRACE(device);
    const std::unique_ptr<OutputFile> out = host.CreateOutput(device);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Write("discarded\n"));
    EXPECT_TRUE(out->Commit());
  }
  EXPECT_THAT(List(), ElementsAre());
  EXPECT_EQ(host.OpenAppend("NUL"), nullptr);
}

TEST_F(WindowsHostTest, AppendSharesTheLogAndWritesAtItsEnd) {
  WindowsHost host;
  Put("SEAL.LOG", "line one\r\n\x1a");
  const std::unique_ptr<AppendFile> log = host.OpenAppend("seal.log");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->Size(), 11);
  std::string bytes;
  EXPECT_TRUE(log->ReadAt(5, 100, &bytes));
  EXPECT_EQ(bytes, "one\r\n\x1a");
  EXPECT_TRUE(log->Truncate(10));
  // The tosser goes on writing through a handle of its own.
  const HANDLE tosser = CreateFileW(
      (dir_ / "SEAL.LOG").wstring().c_str(), FILE_APPEND_DATA,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(tosser, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(tosser, "tosser\r\n", 8, &done, nullptr));
  EXPECT_TRUE(log->Append(": entry\r\n"));
  CloseHandle(tosser);
  EXPECT_EQ(log->Size(), 27);
  EXPECT_EQ(Get("SEAL.LOG"), "line one\r\ntosser\r\n: entry\r\n");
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
  Put("OTHER.LOG", "x");
  fs::create_directory(dir_ / "sub");
  const std::optional<FileId> log = host.FileIdentity("seal.log");
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(host.FileIdentity(dir_text_ + "SEAL.LOG"), log);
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
  host.SetLockWait(std::chrono::milliseconds(300));
  Put("SEAL.LOG", "line\r\n");
  LockResult first = host.LockFile("seal.log", false);
  ASSERT_EQ(first.state, LockState::kHeld);
  ASSERT_NE(first.lock, nullptr);
  {
    std::ofstream tosser(dir_ / "SEAL.LOG", std::ios::binary | std::ios::app);
    tosser << "more\r\n";
    EXPECT_TRUE(tosser.good());
  }
  EXPECT_EQ(Get("SEAL.LOG"), "line\r\nmore\r\n");
  EXPECT_EQ(host.LockFile("SEAL.LOG", false).state, LockState::kBusy);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(host.LockFile("SEAL.LOG", true).state, LockState::kBusy);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(250));
  first.lock.reset();
  EXPECT_EQ(host.LockFile("SEAL.LOG", false).state, LockState::kHeld);
  EXPECT_EQ(host.LockFile("missing.log", true).state, LockState::kNotFound);
  EXPECT_EQ(host.LockFile("NUL", true).state, LockState::kNotFound);
}

TEST_F(WindowsHostTest, WholeFileReadsTellWhyTheyFailed) {
  WindowsHost host;
  Put("AREA.LST", "NEWS\r\n");
  fs::create_directory(dir_ / "folder");
  ReadStatus status = ReadStatus::kReadFailed;
  EXPECT_EQ(host.ReadWholeFile("area.lst", &status),
            std::optional<std::string>("NEWS\r\n"));
  EXPECT_EQ(status, ReadStatus::kOk);
  for (const char* path : {"missing", "folder", "NUL"}) {
    SCOPED_TRACE(path);
    status = ReadStatus::kOk;
    EXPECT_EQ(host.ReadWholeFile(path, &status), std::nullopt);
    EXPECT_EQ(status, ReadStatus::kNotFound);
  }
  const std::unique_ptr<InputFile> in = host.OpenInput("AREA.LST");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadAll(*in), "NEWS\r\n");
  EXPECT_FALSE(in->Failed());
}

// Each word reaches the child as it was, through the run-time's parser.
TEST_F(WindowsHostTest, ChildReceivesEveryWordAsItWas) {
  WindowsHost host;
  const std::vector<std::string> words = {
      "plain",    "\"quoted\"",  "back\\slash", "trail\\",   "trail\\\\",
      "a\\\"b",   "tab\there",   "%PATH%",      "A&echo X",  "^|<>",
      "x\\\\\"y", "\"",          "\\",          "semi;colon"};
  std::string tail;
  for (const std::string& w : words) {
    tail += w;
    tail += ' ';
  }
  // Words with blanks cannot be: the text is split at blanks.
  const ChildResult r =
      host.StartChild(ARGV_RECORDER, "--write-args args.bin " + tail);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> expected;
  for (const std::string& w : words) {
    if (w == "A&echo X") {
      expected.emplace_back("A&echo");
      expected.emplace_back("X");
    } else {
      expected.push_back(w);
    }
  }
  EXPECT_THAT(Recorded("args.bin"), ElementsAreArray(expected));
}

TEST(QuoteCommandLineTest, QuotesWhatTheParserWouldSplitOrEat) {
  EXPECT_EQ(QuoteCommandLine(L"C:\\Bbs\\makefb.exe", {L"A", L"B"}),
            L"C:\\Bbs\\makefb.exe A B");
  EXPECT_EQ(QuoteCommandLine(L"C:\\Program Files\\fb.exe", {L"a\tb"}),
            L"\"C:\\Program Files\\fb.exe\" \"a\tb\"");
  EXPECT_EQ(QuoteCommandLine(L"fb", {L"\"x\""}), L"fb \"\\\"x\\\"\"");
  EXPECT_EQ(QuoteCommandLine(L"fb", {L"a\\b"}), L"fb a\\b");
  EXPECT_EQ(QuoteCommandLine(L"fb", {L"a\\\"b"}), L"fb \"a\\\\\\\"b\"");
  EXPECT_EQ(QuoteCommandLine(L"fb", {L"\t\\"}), L"fb \"\t\\\\\"");
}

TEST_F(WindowsHostTest, ExitCodesAreSigned32BitNumbers) {
  WindowsHost host;
  for (const int code : {0, 1, 7, 255, 256, 70000, -1073741819}) {
    SCOPED_TRACE(code);
    const ChildResult r =
        host.StartChild(ARGV_RECORDER, "--exit " + std::to_string(code));
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, code);
  }
}

TEST_F(WindowsHostTest, ProgramsAreFoundAlongPathOnlyWithExeAdded) {
  WindowsHost host;
  fs::create_directory(dir_ / "bin");
  fs::copy_file(ARGV_RECORDER, dir_ / "bin" / "rebuild.exe");
  fs::copy_file(ARGV_RECORDER, dir_ / "here.exe");
  const ScopedEnv path("PATH", dir_text_ + "nowhere;;\"" + dir_text_ + "bin\"");
  // A bare name: along PATH, as given or with .exe; never the current
  // directory.
  EXPECT_TRUE(host.StartChild("rebuild", "--exit 3").started);
  EXPECT_EQ(host.StartChild("REBUILD.EXE", "--exit 3").exit_code, 3);
  EXPECT_FALSE(host.StartChild("here", "--exit 3").started);
  EXPECT_FALSE(host.StartChild("here.exe", "--exit 3").started);
  // A name with a folder or a drive is that file, .exe added when it has
  // no extension.
  EXPECT_EQ(host.StartChild(".\\here", "--exit 4").exit_code, 4);
  EXPECT_EQ(host.StartChild("bin/rebuild", "--exit 5").exit_code, 5);
  EXPECT_EQ(host.StartChild(dir_text_ + "here.exe", "--exit 6").exit_code, 6);
  const ChildResult missing = host.StartChild(dir_text_ + "missing", "");
  EXPECT_FALSE(missing.started);
  // The system's words, without their full stop.
  EXPECT_FALSE(missing.reason.empty());
  EXPECT_NE(missing.reason.back(), '.');
  EXPECT_FALSE(host.StartChild("", "x").started);
}

TEST_F(WindowsHostTest, BatchFilesAreRefused) {
  WindowsHost host;
  Put("rebuild.bat", "@echo off\r\necho ran > ran.txt\r\n");
  Put("rebuild.cmd", "@echo off\r\necho ran > ran.txt\r\n");
  const ScopedEnv path("PATH", dir_text_);
  for (const char* program :
       {"rebuild.bat", "REBUILD.CMD", ".\\rebuild.bat", "C:\\x\\y.Bat"}) {
    SCOPED_TRACE(program);
    const ChildResult r = host.StartChild(program, "NEWS");
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.reason,
              "a batch file: name the program, or cmd.exe and its options, in "
              "Command");
  }
  // Nor is a batch file found for a bare name.
  EXPECT_FALSE(host.StartChild("rebuild", "NEWS").started);
  EXPECT_FALSE(fs::exists(dir_ / "ran.txt"));
}

}  // namespace
}  // namespace korvane
