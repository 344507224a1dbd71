#include "os/host_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace korvane {
namespace {

using ::testing::ElementsAre;

// Each test works in a fresh temporary folder, which is also the current
// directory while the test runs.
class PosixHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/korvane-host-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    char* real = ::realpath(tmpl, nullptr);
    ASSERT_NE(real, nullptr);
    dir_ = std::string(real) + "/";
    std::free(real);
    char* old = ::getcwd(nullptr, 0);
    ASSERT_NE(old, nullptr);
    old_cwd_ = old;
    std::free(old);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }

  void TearDown() override {
    ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
    RemoveTree(dir_);
  }

  static void RemoveTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      for (const std::string& e : List(path)) {
        std::string child = path;
        child += '/';
        child += e;
        RemoveTree(child);
      }
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

  // The entries of a directory, sorted.
  static std::vector<std::string> List(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) {
      return names;
    }
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") {
        names.push_back(n);
      }
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }

  void Put(const std::string& rel, const std::string& bytes) {
    std::ofstream f(dir_ + rel, std::ios::binary);
    f << bytes;
    ASSERT_TRUE(f.good()) << rel;
  }

  void MakeDir(const std::string& rel) {
    ASSERT_EQ(::mkdir((dir_ + rel).c_str(), 0777), 0) << rel;
  }

  std::optional<std::string> Get(const std::string& rel) {
    std::ifstream f(dir_ + rel, std::ios::binary);
    if (!f) {
      return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  static std::string ReadAll(InputFile& in) {
    std::string all;
    char buf[3];
    while (std::size_t n = in.Read(buf, sizeof buf)) {
      all.append(buf, n);
    }
    return all;
  }

  PosixHost MakeHost() {
    static char arg0[] = "korvane";
    static char* argv[] = {arg0, nullptr};
    return {1, argv};
  }

  std::string dir_;
  std::string old_cwd_;
};

TEST_F(PosixHostTest, CurrentDirectoryEndsWithSlash) {
  PosixHost host = MakeHost();
  EXPECT_EQ(host.CurrentDirectory(), dir_);
}

TEST_F(PosixHostTest, ArgumentZeroIsTheRunningExecutable) {
  char a0[] = "some-name-the-shell-gave";
  char a1[] = "AREAS.LST";
  char a2[] = "/TNMAX";
  char* argv[] = {a0, a1, a2, nullptr};
  PosixHost host(3, argv);
  char* self = ::realpath("/proc/self/exe", nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_THAT(host.Arguments(),
              ElementsAre(std::string(self), "AREAS.LST", "/TNMAX"));
  std::free(self);
}

TEST_F(PosixHostTest, SystemConfigDirectoryIsAnEtcDirectory) {
  PosixHost host = MakeHost();
  const std::string etc = host.SystemConfigDirectory();
  EXPECT_EQ(etc.front(), '/');
  EXPECT_EQ(etc.substr(etc.size() - 5), "/etc/");
}

// The disk is looked up by the case-folded rule: the exact name first,
// else the first of the directory's entries in byte order, component by
// component, after "." and ".." are taken as text.
TEST_F(PosixHostTest, NamesAreFoundOnDiskIgnoringCase) {
  MakeDir("Logs");
  Put("Logs/area.lst", "lower");
  Put("Logs/Area.Lst", "mixed");
  Put("zz.lst", "");
  PosixHost host = MakeHost();
  EXPECT_EQ(host.ReadWholeFile("Logs/area.lst"), "lower");
  EXPECT_EQ(host.ReadWholeFile(dir_ + "LOGS/AREA.LST"), "mixed");
  EXPECT_EQ(host.ReadWholeFile("./logs/../LOGS/./aREA.lST"), "mixed");
  auto in = host.OpenInput("logs//area.LST");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadAll(*in), "mixed");
  EXPECT_EQ(host.ReadWholeFile("LOGS/ZZ.LST"), std::nullopt);
}

TEST_F(PosixHostTest, DirectoriesAndFifosAreNotFiles) {
  MakeDir("area.dat");
  ASSERT_EQ(::mkfifo((dir_ + "tosser.log").c_str(), 0666), 0);
  PosixHost host = MakeHost();
  EXPECT_EQ(host.OpenInput("area.dat"), nullptr);
  EXPECT_EQ(host.ReadWholeFile("AREA.DAT"), std::nullopt);
  EXPECT_EQ(host.OpenAppend("area.dat"), nullptr);
  EXPECT_EQ(host.LocateFile("area.dat", {dir_}), std::nullopt);
  // Must not block waiting for a writer.
  EXPECT_EQ(host.OpenInput("tosser.log"), nullptr);
  EXPECT_EQ(host.ReadWholeFile("tosser.log"), std::nullopt);
  EXPECT_EQ(host.OpenAppend("tosser.log"), nullptr);
  EXPECT_EQ(host.OpenInput("missing"), nullptr);
  EXPECT_EQ(host.OpenInput(""), nullptr);
}

TEST_F(PosixHostTest, InputFileReadsTheWholeFile) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) {
    bytes += static_cast<char>(i * 7);
  }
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
  EXPECT_EQ(in->Read(buf, sizeof buf), 0u);
  EXPECT_EQ(host.ReadWholeFile("big"), bytes);
  Put("empty", "");
  EXPECT_EQ(host.ReadWholeFile("empty"), "");
}

TEST_F(PosixHostTest, MappedInputGivesItsBytesThenWhatWasAddedSince) {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) {
    bytes += static_cast<char>(i * 13);
  }
  Put("log", bytes);
  PosixHost host = MakeHost();
  auto in = host.OpenInput("log");
  ASSERT_NE(in, nullptr);
  const std::string_view map = in->Map();
  if (map.empty()) {
    // A system that cannot fault the mapping in ahead: read, as before.
    EXPECT_EQ(ReadAll(*in), bytes);
    return;
  }
  ASSERT_TRUE(in->PrepareMapped(0, 100000));
  EXPECT_EQ(map.substr(0, 100000), std::string_view(bytes).substr(0, 100000));
  // Letting go of the first bytes leaves the others as they were.
  ASSERT_TRUE(in->PrepareMapped(200000, bytes.size()));
  EXPECT_EQ(map.substr(200000), std::string_view(bytes).substr(200000));
  EXPECT_EQ(map.size(), bytes.size());
  std::ofstream(dir_ + "log", std::ios::binary | std::ios::app) << "added";
  EXPECT_EQ(ReadAll(*in), "added");
}

TEST_F(PosixHostTest, FilesWithoutBytesToMapAreRead) {
  Put("empty", "");
  PosixHost host = MakeHost();
  auto empty = host.OpenInput("empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->Map().empty());
  EXPECT_EQ(ReadAll(*empty), "");
  // Its size says 0, yet it has bytes.
  auto status = host.OpenInput("/proc/self/status");
  if (status != nullptr) {
    EXPECT_TRUE(status->Map().empty());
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
  ASSERT_EQ(cut, 0);
  PosixHost host = MakeHost();
  EXPECT_EQ(host.ReadWholeFile("huge"), std::nullopt);
}

TEST_F(PosixHostTest, OutputIsInvisibleUntilCommit) {
  Put("out.bat", "old");
  PosixHost host = MakeHost();
  auto out = host.CreateOutput("out.bat");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write("new "));
  EXPECT_TRUE(out->Write(std::string(200000, 'x')));
  EXPECT_EQ(Get("out.bat"), "old");
  EXPECT_TRUE(out->Commit());
  EXPECT_EQ(Get("out.bat"), "new " + std::string(200000, 'x'));
  out.reset();
  EXPECT_THAT(List(dir_), ElementsAre("out.bat"));
}

TEST_F(PosixHostTest, UncommittedOutputLeavesNoTrace) {
  Put("out.bat", "old");
  PosixHost host = MakeHost();
  {
    auto out = host.CreateOutput("out.bat");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Write("new"));
    auto fresh = host.CreateOutput("fresh.bat");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->Write("new"));
  }
  EXPECT_THAT(List(dir_), ElementsAre("out.bat"));
  EXPECT_EQ(Get("out.bat"), "old");
}

TEST_F(PosixHostTest, OutputReplacesFileOfOtherCaseOrCreatesNameAsGiven) {
  MakeDir("Batch");
  Put("Batch/Rebuild.Bat", "old");
  PosixHost host = MakeHost();
  auto out = host.CreateOutput("BATCH/REBUILD.BAT");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write("new"));
  EXPECT_TRUE(out->Commit());
  EXPECT_THAT(List(dir_ + "Batch"), ElementsAre("Rebuild.Bat"));
  EXPECT_EQ(Get("Batch/Rebuild.Bat"), "new");

  auto created = host.CreateOutput("BATCH/NEW.BAT");
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->Commit());
  EXPECT_THAT(List(dir_ + "Batch"), ElementsAre("NEW.BAT", "Rebuild.Bat"));
  EXPECT_EQ(Get("Batch/NEW.BAT"), "");
}

TEST_F(PosixHostTest, OutputKeepsModeOfReplacedFile) {
  Put("run.sh", "old");
  ASSERT_EQ(::chmod((dir_ + "run.sh").c_str(), 0750), 0);
  PosixHost host = MakeHost();
  auto out = host.CreateOutput("run.sh");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Commit());
  struct stat st;
  ASSERT_EQ(::stat((dir_ + "run.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);

  const mode_t mask = ::umask(022);
  auto fresh = host.CreateOutput("fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->Commit());
  ::umask(mask);
  ASSERT_EQ(::stat((dir_ + "fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(PosixHostTest, OutputFailsWhereItCannotBeWritten) {
  PosixHost host = MakeHost();
  EXPECT_EQ(host.CreateOutput("no/such/dir/out.bat"), nullptr);
  auto dir = host.CreateOutput(dir_);
  if (dir != nullptr) {
    EXPECT_FALSE(dir->Commit());
  }
  dir.reset();
  // A directory in the way of the target is never written or replaced.
  MakeDir("out.bat");
  EXPECT_EQ(host.CreateOutput("out.bat"), nullptr);
  EXPECT_THAT(List(dir_), ElementsAre("out.bat"));
}

TEST_F(PosixHostTest, ReadErrorsAreToldFromTheEndOfTheFile) {
  PosixHost host = MakeHost();
  Put("plain.txt", "abc");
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
  EXPECT_EQ(ReadAll(*in), "");
  EXPECT_TRUE(in->Failed());
}

TEST_F(PosixHostTest, FileIdentityFollowsLinksAndCase) {
  PosixHost host = MakeHost();
  Put("Seal.Log", "x");
  Put("other.log", "x");
  ASSERT_EQ(::symlink("Seal.Log", (dir_ + "link").c_str()), 0);
  const std::optional<FileId> log = host.FileIdentity("SEAL.LOG");
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(host.FileIdentity("link"), log);
  EXPECT_EQ(host.FileIdentity(dir_ + "Seal.Log"), log);
  EXPECT_NE(host.FileIdentity("other.log"), log);
  EXPECT_EQ(host.FileIdentity("missing"), std::nullopt);
}

TEST_F(PosixHostTest, LockIsExclusiveUntilReleased) {
  PosixHost host = MakeHost();
  Put("seal.log", "x");
  EXPECT_EQ(host.LockFile("missing.log", false).state, LockState::kNotFound);
  LockResult first = host.LockFile("SEAL.LOG", false);
  ASSERT_EQ(first.state, LockState::kHeld);
  ASSERT_NE(first.lock, nullptr);
  EXPECT_EQ(host.LockFile("seal.log", false).state, LockState::kBusy);
  // Waiting gives up after the host's lock wait.
  host.SetLockWait(std::chrono::milliseconds(100));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(host.LockFile("seal.log", true).state, LockState::kBusy);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(100));
  first.lock.reset();
  EXPECT_EQ(host.LockFile("seal.log", false).state, LockState::kHeld);
}

TEST_F(PosixHostTest, OutputIntoAFolderWithoutRoomIsWrittenInPlace) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root from creating files";
  }
  PosixHost host = MakeHost();
  MakeDir("locked");
  Put("locked/out.bat", "old");
  ASSERT_EQ(::chmod((dir_ + "locked").c_str(), 0555), 0);
  auto out = host.CreateOutput("locked/out.bat");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write("new\n"));
  EXPECT_TRUE(out->Commit());
  ::chmod((dir_ + "locked").c_str(), 0755);
  EXPECT_EQ(Get("locked/out.bat"), "new\n");
  EXPECT_THAT(List(dir_ + "locked"), ElementsAre("out.bat"));
}

TEST_F(PosixHostTest, OutputFollowsLinksAndKeepsFifosInPlace) {
  PosixHost host = MakeHost();
  MakeDir("real");
  Put("real/target.bat", "old");
  ASSERT_EQ(::chmod((dir_ + "real/target.bat").c_str(), 0750), 0);
  ASSERT_EQ(::symlink("real/target.bat", (dir_ + "out.bat").c_str()), 0);
  auto out = host.CreateOutput("out.bat");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write("new\n"));
  EXPECT_TRUE(out->Commit());
  EXPECT_EQ(Get("real/target.bat"), "new\n");
  struct stat st;
  ASSERT_EQ(::lstat((dir_ + "out.bat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat((dir_ + "real/target.bat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);

  // A symbolic link loop names no file.
  ASSERT_EQ(::symlink("loop", (dir_ + "loop").c_str()), 0);
  EXPECT_EQ(host.CreateOutput("loop"), nullptr);
}

TEST_F(PosixHostTest, OpenAppendNeverCreates) {
  PosixHost host = MakeHost();
  EXPECT_EQ(host.OpenAppend("tosser.log"), nullptr);
  EXPECT_THAT(List(dir_), ElementsAre());
}

TEST_F(PosixHostTest, AppendFileReadsCutsAndAppends) {
  Put("Tosser.Log", "line one\r\nline two\x1a");
  PosixHost host = MakeHost();
  auto log = host.OpenAppend("TOSSER.LOG");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->Size(), 19);
  std::string got = "junk";
  EXPECT_TRUE(log->ReadAt(18, 10, &got));
  EXPECT_EQ(got, "\x1a");
  EXPECT_TRUE(log->ReadAt(5, 3, &got));
  EXPECT_EQ(got, "one");
  EXPECT_TRUE(log->ReadAt(19, 4, &got));
  EXPECT_EQ(got, "");
  EXPECT_FALSE(log->ReadAt(-1, 4, &got));
  EXPECT_TRUE(log->Truncate(18));
  EXPECT_TRUE(log->Append("\r\nentry\r\n"));
  EXPECT_EQ(log->Size(), 27);
  EXPECT_FALSE(log->Truncate(-1));
  log.reset();
  EXPECT_EQ(Get("Tosser.Log"), "line one\r\nline two\r\nentry\r\n");
  EXPECT_THAT(List(dir_), ElementsAre("Tosser.Log"));
}

TEST_F(PosixHostTest, LocateFileTakesFirstDirectoryInOrder) {
  MakeDir("a");
  MakeDir("b");
  MakeDir("c");
  MakeDir("a/korvane.INI");  // a directory does not count
  Put("b/Korvane.ini", "b");
  Put("c/korvane.INI", "c");
  PosixHost host = MakeHost();
  EXPECT_EQ(
      host.LocateFile("korvane.INI", {dir_ + "a", dir_ + "b/", dir_ + "c"}),
      dir_ + "b/Korvane.ini");
  EXPECT_EQ(host.LocateFile("korvane.INI", {dir_ + "c/", dir_ + "b"}),
            dir_ + "c/korvane.INI");
  EXPECT_EQ(host.LocateFile("korvane.INI", {"C"}), dir_ + "c/korvane.INI");
  EXPECT_EQ(host.LocateFile("korvane.INI", {dir_ + "missing", dir_ + "a"}),
            std::nullopt);
  EXPECT_EQ(host.LocateFile("korvane.INI", {}), std::nullopt);
}

class StartChildTest : public PosixHostTest {};

TEST_F(StartChildTest, TailReachesChildAsSeparateLiteralWords) {
  PosixHost host = MakeHost();
  const std::string record = dir_ + "argv";
  const ChildResult r = host.StartChild(
      ARGV_RECORDER,
      "--write-args " + record +
          "  -P  A;touch X $(reboot) `id` 'q' \"d\" *  a|b>c  ");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  const std::optional<std::string> got = Get("argv");
  ASSERT_TRUE(got.has_value());
  std::vector<std::string> words;
  std::stringstream ss(*got);
  for (std::string w; std::getline(ss, w, '\0');) {
    words.push_back(w);
  }
  EXPECT_THAT(words, ElementsAre("-P", "A;touch", "X", "$(reboot)", "`id`",
                                 "'q'", "\"d\"", "*", "a|b>c"));
  // Nothing was run by a shell: no file X and no file c.
  EXPECT_THAT(List(dir_), ElementsAre("argv"));
}

TEST_F(StartChildTest, ExitCodesPassThrough) {
  PosixHost host = MakeHost();
  ChildResult r = host.StartChild(ARGV_RECORDER, "--exit 7");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 7);
  r = host.StartChild(ARGV_RECORDER, "--exit 255");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.signal_name, "");
  r = host.StartChild(ARGV_RECORDER, "--signal 15");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 128 + SIGTERM);
  EXPECT_EQ(r.signal_name, ::strsignal(SIGTERM));
}

TEST_F(StartChildTest, BareNameIsSearchedAlongPath) {
  PosixHost host = MakeHost();
  ChildResult r = host.StartChild("false", "");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 1);
  r = host.StartChild("true", "ignored words");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(StartChildTest, ProgramThatCannotStartIsReported) {
  Put("not-executable", "#!/bin/sh\nexit 0\n");
  PosixHost host = MakeHost();
  // Each with the system's own reason.
  const struct {
    std::string program;
    int err;
  } cases[] = {{"korvane-no-such-program-here", ENOENT},
               {dir_ + "missing", ENOENT},
               {dir_ + "not-executable", EACCES},
               {"", ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const ChildResult r = host.StartChild(c.program, "A");
    EXPECT_FALSE(r.started);
    // As root a file without execute bits is still refused by exec.
    EXPECT_EQ(r.reason, std::strerror(c.err));
  }
  // A bare name is searched along PATH only, never in the current
  // directory (unless PATH names it).
  ASSERT_EQ(::chmod((dir_ + "not-executable").c_str(), 0755), 0);
  const char* old_path = std::getenv("PATH");
  const std::string saved_path = old_path != nullptr ? old_path : "";
  ASSERT_EQ(::setenv("PATH", "/usr/bin:/bin", 1), 0);
  EXPECT_FALSE(host.StartChild("not-executable", "").started);
  ASSERT_EQ(::setenv("PATH", dir_.c_str(), 1), 0);
  EXPECT_TRUE(host.StartChild("not-executable", "").started);
  ASSERT_EQ(::setenv("PATH", saved_path.c_str(), 1), 0);
  EXPECT_TRUE(host.StartChild("./not-executable", "").started);
}

TEST_F(StartChildTest, OutputWrittenBeforeComesFirst) {
  PosixHost host = MakeHost();
  std::fflush(stdout);
  const int saved = ::dup(1);
  ASSERT_GE(saved, 0);
  const int fd =
      ::open((dir_ + "stdout").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0666);
  // A failed open leaves nothing to close.
  // cppcheck-suppress resourceLeak
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::dup2(fd, 1), 1);
  ::close(fd);
  host.Write("Starting child\n");
  const ChildResult r = host.StartChild(ARGV_RECORDER, "--print from-child");
  host.Write("after\n");
  std::fflush(stdout);
  ASSERT_EQ(::dup2(saved, 1), 1);
  ::close(saved);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(Get("stdout"), "Starting child\nfrom-child\nafter\n");
}

}  // namespace
}  // namespace korvane
