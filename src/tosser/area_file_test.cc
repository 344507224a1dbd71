#include "tosser/area_file.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(AreaFileStreamTest, Placeholder) { EXPECT_EQ(AreaFileStream("").ErrorState(), 0); }

}  // namespace
}  // namespace korvane
