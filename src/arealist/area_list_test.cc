#include "arealist/area_list.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(AreaListTest, StartsEmpty) { EXPECT_EQ(AreaList(false).Count(), 0); }

}  // namespace
}  // namespace korvane
