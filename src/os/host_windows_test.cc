// The Windows host: its arguments and directories, and the files it finds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "os/host_windows_test_fixture.h"

namespace korvane {
namespace {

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

}  // namespace
}  // namespace korvane
