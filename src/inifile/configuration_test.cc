/*
 * Checks where the configuration file is looked for and which settings come out of it, using a
 * fake host for the folders and files. InitConfiguration only works out the file name and search
 * path; the first ReadRebuildSettings call searches for the file, and each call loads it again.
 * Most tests add files to the host and then call Read, which runs both steps on a new
 * Configuration.
 */
#include "inifile/configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inifile/ini_file.h"
#include "os/fake_host.h"

namespace korvane {
namespace {

class ConfigurationTest : public ::testing::Test {
 protected:
  // The three folders differ, so the path of the file found shows which step of the search
  // produced it.
  ConfigurationTest() {
    host_.args = {"/opt/kv/bin/korvane"};
    host_.cwd = "/home/op/";
    host_.etc = "/opt/kv/etc/";
  }

  // Makes a new Configuration each time, so the search starts afresh. Tests of a repeated load
  // call config_ directly instead. EXPECT_NE is used because the ASSERT macros cannot stand in a
  // function that returns a value.
  RebuildSettings Read() {
    config_ = Configuration::InitConfiguration(host_);
    EXPECT_NE(config_, nullptr);
    return config_->ReadRebuildSettings();
  }

  // Declared before config_ so that it is destroyed after it: Configuration keeps a reference to
  // the host.
  FakeHost host_;
  std::unique_ptr<Configuration> config_;
};

TEST_F(ConfigurationTest, NameAndSearchPathComeFromTheExecutable) {
  // The ';' must not split the folder in two, and ".bin" must give way to ".INI".
  host_.args = {"/opt/k;v/bin/korvane.bin"};
  config_ = Configuration::InitConfiguration(host_);
  ASSERT_NE(config_, nullptr);
  EXPECT_EQ(config_->ConfigFileName(), "korvane.INI");
  EXPECT_EQ(
      config_->ConfigSearchPath(),
      (std::vector<std::string>{"/home/op/", "/opt/k;v/bin/", "/opt/kv/etc/"}));
  // Nothing is searched for or loaded until the first LocateAndLoad.
  EXPECT_EQ(config_->FileName(), "");
  EXPECT_EQ(config_->Ini().Count(), 0);
  EXPECT_EQ(config_->Ini().ReloadCount(), 0);
}

TEST_F(ConfigurationTest, DefaultsWithoutAnyFile) {
  const RebuildSettings s = Read();
  EXPECT_EQ(s.Command, "");
  EXPECT_EQ(s.PreOptions, "");
  EXPECT_EQ(s.PostOptions, "");
  EXPECT_EQ(s.Filter, "");
  EXPECT_EQ(s.MaxAreas, 1);
  EXPECT_EQ(s.MaxLength, 127);
  EXPECT_FALSE(s.CaseSensitive);
  // The path tried: the current directory itself.
  EXPECT_EQ(config_->FileName(), "/home/op/");
  EXPECT_EQ(host_.out, "");
}

TEST_F(ConfigurationTest, ReadsTheSevenKeysAnywhereInTheFile) {
  host_.AddFile("/home/op/korvane.INI",
                "PreOptions=-a\r\n"
                "[Dos]\r\n"
                "Command=/usr/bin/rebuild\r\n"
                "[Other|Sub]\r\n"
                "PostOptions= -q\r\n"
                "filter=news\r\n"
                "Max Areas = 5\r\n"
                "MaxLength:=300\r\n"
                "CaseSensitive=Yes\r\n"
                "Command=second\r\n");
  // Section headers do not limit the search, and the first of two Command lines wins. Only Filter
  // is upper-cased, and the space that begins the PostOptions value is kept.
  const RebuildSettings s = Read();
  EXPECT_EQ(s.PreOptions, "-a");
  EXPECT_EQ(s.PostOptions, " -q");
  EXPECT_EQ(s.Command, "/usr/bin/rebuild");
  EXPECT_EQ(s.Filter, "NEWS");
  EXPECT_EQ(s.MaxAreas, 5);
  EXPECT_EQ(s.MaxLength, 300);
  EXPECT_TRUE(s.CaseSensitive);
  EXPECT_EQ(config_->FileName(), "/home/op/korvane.INI");
}

TEST_F(ConfigurationTest, MalformedValuesKeepTheirDefaults) {
  host_.AddFile("/home/op/korvane.INI",
                "MaxAreas=lots\r\nMaxLength=\r\nCaseSensitive=on\r\n"
                "Command\r\nCommand=hidden\r\nMaxAreas=-1\r\n");
  // The first line for a key settles it even without a usable value: the bare "Command" line hides
  // "Command=hidden".
  const RebuildSettings s = Read();
  EXPECT_EQ(s.MaxAreas, 1);
  EXPECT_EQ(s.MaxLength, 127);
  EXPECT_FALSE(s.CaseSensitive);
  EXPECT_EQ(s.Command, "");
}

TEST_F(ConfigurationTest, ReferencesAreNotExpanded) {
  host_.AddFile("/home/op/korvane.INI", "Command=[Tool]\r\nTool=x\r\n");
  // Brackets come back as typed although a Tool key exists, because expansion is switched off
  // before the keys are read.
  EXPECT_EQ(Read().Command, "[Tool]");
}

TEST_F(ConfigurationTest, CurrentDirectoryWinsOverTheExecutablesOne) {
  host_.AddFile("/opt/kv/bin/korvane.INI", "MaxAreas=2\r\n");
  host_.AddFile("/opt/kv/etc/korvane.INI", "MaxAreas=3\r\n");
  EXPECT_EQ(Read().MaxAreas, 2);
  EXPECT_EQ(config_->FileName(), "/opt/kv/bin/korvane.INI");

  // Seen only because Read searches again; the existing config_ would stay with the file it had
  // already found.
  host_.AddFile("/home/op/korvane.INI", "MaxAreas=4\r\n");
  EXPECT_EQ(Read().MaxAreas, 4);
  EXPECT_EQ(config_->FileName(), "/home/op/korvane.INI");
}

TEST_F(ConfigurationTest, SystemDirectoryIsTheLastResort) {
  host_.AddFile("/opt/kv/etc/korvane.ini", "MaxAreas=3\r\n");
  EXPECT_EQ(Read().MaxAreas, 3);
  EXPECT_EQ(config_->FileName(), "/opt/kv/etc/korvane.ini");
}

TEST_F(ConfigurationTest, FoundInAnyLetterCase) {
  for (const char* name : {"korvane.ini", "KORVANE.INI", "Korvane.Ini"}) {
    // A host of its own for each spelling, so that no file from an earlier round can be found
    // instead.
    FakeHost host;
    host.args = {"/opt/kv/bin/korvane"};
    host.cwd = "/home/op/";
    host.AddFile(std::string("/home/op/") + name, "MaxLength=200\r\n");
    std::unique_ptr<Configuration> config =
        Configuration::InitConfiguration(host);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->ReadRebuildSettings().MaxLength, 200) << name;
    EXPECT_EQ(config->FileName(), std::string("/home/op/") + name);
  }
}

TEST_F(ConfigurationTest, LaterCallsReloadTheSameFile) {
  host_.AddFile("/home/op/korvane.INI", "MaxAreas=2\r\n");
  EXPECT_EQ(Read().MaxAreas, 2);
  host_.AddFile("/opt/kv/bin/korvane.INI", "MaxAreas=3\r\n");
  host_.AddFile("/home/op/korvane.INI", "MaxAreas=6\r\n");
  // The file name is already set, so no new search takes place. The old lines have to be dropped
  // on loading, or the earlier MaxAreas=2 would still come first.
  EXPECT_EQ(config_->ReadRebuildSettings().MaxAreas, 6);
  EXPECT_EQ(config_->Ini().ReloadCount(), 2);
}

}  // namespace
}  // namespace korvane
