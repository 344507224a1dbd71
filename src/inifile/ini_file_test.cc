#include "inifile/ini_file.h"

#include <gtest/gtest.h>

#include "os/fake_host.h"

namespace korvane {
namespace {

TEST(IniFileTest, KeepsFileName) {
  FakeHost host;
  EXPECT_EQ(IniFile(host, "x").FileName(), "x");
}

}  // namespace
}  // namespace korvane
