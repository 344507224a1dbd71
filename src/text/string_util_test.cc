#include "text/string_util.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(MinLongTest, ComparesSigned) { EXPECT_EQ(MinLong(-1, 1), -1); }

}  // namespace
}  // namespace korvane
