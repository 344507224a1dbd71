#include "driver/switches.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(SwitchesTest, Placeholder) { EXPECT_EQ(ReadRunSwitches({"k", "a"}).AreaListFile, "a"); }

}  // namespace
}  // namespace korvane
