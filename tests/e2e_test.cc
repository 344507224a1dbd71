#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(EndToEndTest, PrintsBanner) {
  const std::string cmd = std::string(KORVANE_EXE) + " > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
