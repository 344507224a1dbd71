// The POSIX host: its arguments and directories, and the files it finds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "os/host_posix_test_fixture.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;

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

}  // namespace
}  // namespace korvane
