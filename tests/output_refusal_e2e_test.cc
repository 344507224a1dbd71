// A /w target that the user may not write is refused before anything is
// done, as a shell's ">" refuses it; on Windows a replaced file keeps its
// attributes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "os/windows_api.h"
#else
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "completion_fixture.h"
#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::ElementsAre;
using testing::StartsWith;

class OutputRefusalTest : public CompletionTest {
 protected:
  // Runs write mode onto target (which the test made unwritable), also as a
  // dry run, and checks that each is refused right after the switches with
  // reason, leaving the target, the folder and the log as they were.
  void ExpectRefused(const std::string& target, const std::string& reason) {
    const std::string before = dir_.Read(target);
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(dry ? "dry run" : "run");
      std::vector<std::string> args = {"RUNFB.DAT", "/w" + target, "/TNSEAL",
                                       "/TLSEAL.LOG", "/AFAREA.DAT"};
      if (dry) {
        args.emplace_back("--dry-run");
      }
      const RunResult r = Korvane(args);
      EXPECT_EQ(r.exit_code, 3) << r.out;
      const std::vector<std::string> lines = Lines(r.out);
      ASSERT_EQ(lines.size(), 3u) << r.out;
      EXPECT_THAT(lines[1], StartsWith("INI File:"));
      EXPECT_THAT(lines[2], StartsWith("Error: unable to write " + target +
                                       " (" + reason));
      EXPECT_EQ(dir_.Read(target), before);
      EXPECT_EQ(Log(), kNews);
      EXPECT_THAT(Calls(), ElementsAre());
      for (const fs::directory_entry& e :
           fs::recursive_directory_iterator(dir_.Path())) {
        EXPECT_THAT(e.path().filename().string(),
                    testing::Not(StartsWith(".korvane-")));
      }
    }
  }
};

#if !defined(_WIN32)
TEST_F(OutputRefusalTest, FileWithoutWritePermissionIsRefused) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root may write any file";
  }
  const fs::path out = dir_.Write("OUT.BAT", "old\n");
  fs::permissions(out, fs::perms::owner_read);
  ExpectRefused("OUT.BAT", "Permission denied)");
}

// A file system mounted read-only refuses every user, root included.
TEST_F(OutputRefusalTest, FileOnAReadOnlyFileSystemIsRefused) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "mounting a private tmpfs needs root";
  }
  const fs::path mnt = dir_.Path() / "MNT";
  fs::create_directory(mnt);
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
              "size=64k,mode=0700") != 0) {
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  }
  dir_.Write("MNT/OUT.BAT", "old\n");
  const bool read_only =
      ::mount("tmpfs", mnt.c_str(), "tmpfs",
              MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  if (read_only) {
    ExpectRefused("MNT/OUT.BAT", "Read-only file system)");
  }
  ::umount2(mnt.c_str(), MNT_DETACH);
  if (!read_only) {
    GTEST_SKIP() << "the tmpfs cannot be made read-only here";
  }
}
#else
DWORD Attributes(const fs::path& p) {
  return GetFileAttributesW(p.wstring().c_str());
}

TEST_F(OutputRefusalTest, ReadOnlyFileIsRefused) {
  const fs::path out = dir_.Write("OUT.BAT", "old\r\n");
  ASSERT_TRUE(
      SetFileAttributesW(out.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  ExpectRefused("OUT.BAT", "");
  SetFileAttributesW(out.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// As writing it in place would: hidden and system stay, archive is set.
TEST_F(OutputRefusalTest, ReplacedFileKeepsItsAttributes) {
  const fs::path out = dir_.Write("OUT.BAT", "old\r\n");
  ASSERT_TRUE(SetFileAttributesW(
      out.wstring().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  const RunResult r = Korvane(kWriteArgs);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(dir_.Read("OUT.BAT"), kRebuild + " NEWS \r\n");
  const DWORD attrs = Attributes(out);
  EXPECT_NE(attrs & FILE_ATTRIBUTE_HIDDEN, 0u) << attrs;
  EXPECT_NE(attrs & FILE_ATTRIBUTE_SYSTEM, 0u) << attrs;
  EXPECT_NE(attrs & FILE_ATTRIBUTE_ARCHIVE, 0u) << attrs;
  SetFileAttributesW(out.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

}  // namespace
}  // namespace korvane::e2e
