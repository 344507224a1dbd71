#include <gtest/gtest.h>

#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

TEST(EndToEndTest, PrintsBanner) {
  TempDir dir;
  RunResult r = RunProgram(dir.path(), {});
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_FALSE(Lines(r.out).empty());
  EXPECT_EQ(Lines(r.out)[0], "Korvane V1.2");
}

}  // namespace
}  // namespace korvane::e2e
