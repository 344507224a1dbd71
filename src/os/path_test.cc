#include "os/path.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(PathTest, Placeholder) { EXPECT_TRUE(IsPathSeparator('/')); }

}  // namespace
}  // namespace korvane
