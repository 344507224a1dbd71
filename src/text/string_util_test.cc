#include "text/string_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(MinLongTest, ComparesSigned) {
  EXPECT_EQ(MinLong(-1, 1), -1);
  EXPECT_EQ(MinLong(1, -1), -1);
  EXPECT_EQ(MinLong(INT32_MIN, INT32_MAX), INT32_MIN);
  EXPECT_EQ(MinLong(7, 7), 7);
}

struct PadCase {
  std::string s;
  std::string fill;
  std::int16_t width;
  Sides sides;
  std::string expected;
};

TEST(PadStringTest, Table) {
  const std::vector<PadCase> cases = {
      {"ABCDEFGH", " ", 0, SideRight, "ABCDEFGH"},   // width 0: unchanged
      {"ABCDEFGH", " ", -6, SideRight, "ABCDEFGH"},  // negative never cuts
      {"ABCDEFGH", " ", 6, SideRight, "ABCDEF"},     // positive cuts
      {"ABCDEFGH", " ", 8, SideRight, "ABCDEFGH"},   // exact fit
      {"KVR", " ", 4, SideRight, "KVR "},            // the program tag
      {"ab", "xy", 5, SideLeft, "xyxab"},            // fill repeats, cut
      {"ab", "xy", 5, SideRight, "abxyx"},
      {"ab", "xy", -5, SideLeft, "xyxab"},  // negative pads too
      {"ab", " ", 5, 0, "ab"},              // no side: unpadded
      {"", "-", 3, SideRight, "---"},
      // Centre mode: the left side takes D div 2 + 1, the right the rest.
      {"ab", ".", 6, SideBoth, "...ab."},
      {"ab", ".", 3, SideBoth, ".ab"},
      {"ab", ".", 4, SideBoth, "..ab"},
      {"ab", ".", 7, SideBoth, "...ab.."},
      // Other bits are ignored; centre mode only for exactly SideBoth, so
      // both sides get the whole room and the cut keeps the left side.
      {"ab", ".", 5, 7, "...ab"},
      {"ab", ".", 5, 4 | SideRight, "ab..."},
      {"ab", "", 5, SideRight, "ab"},  // empty fill: nothing to pad with
  };
  for (const PadCase& c : cases) {
    EXPECT_EQ(PadString(c.s, c.fill, c.width, c.sides), c.expected)
        << "s=" << c.s << " fill=" << c.fill << " width=" << c.width
        << " sides=" << int{c.sides};
  }
}

TEST(PadStringTest, ResultIsCutTo255) {
  EXPECT_EQ(PadString("x", " ", 300, SideRight).size(), 255u);
  // The joined text is cut at 255 before the width cut, from the left.
  EXPECT_EQ(PadString("x", " ", -300, SideLeft), std::string(255, ' '));
}

TEST(UpperStringTest, FoldsOnlyAtoZ) {
  std::string s = "az AZ_09{`@[";
  s += '\0';
  s += "\x80\xe4\xff";
  std::string expected = "AZ AZ_09{`@[";
  expected += '\0';
  expected += "\x80\xe4\xff";
  EXPECT_EQ(UpperString(s), expected);
  EXPECT_EQ(UpperString(""), "");
}

struct TrimCase {
  std::string s;
  std::string set;
  Sides sides;
  std::string expected;
};

TEST(TrimCharsTest, Table) {
  const std::vector<TrimCase> cases = {
      {"", " ", SideBoth, ""},
      {"  a b  ", "", SideBoth, "  a b  "},  // empty set
      {"  a b  ", " ", SideBoth, "a b"},
      {"  a b  ", " ", SideLeft, "a b  "},  // trailing stay
      {"  a b  ", " ", SideRight, "  a b"},
      {"  a b  ", " ", 0, "  a b  "},
      {"abcabc", "cba", SideBoth, ""},    // set holds every char
      {"xyAxy", "yx", SideBoth, "A"},     // order and repeats
      {"\tA\t", " ", SideBoth, "\tA\t"},  // exact bytes only
      {"aAa", "A", SideBoth, "aAa"},      // case-sensitive
  };
  for (const TrimCase& c : cases) {
    EXPECT_EQ(TrimChars(c.s, c.set, c.sides), c.expected)
        << "s='" << c.s << "' set='" << c.set << "' sides=" << int{c.sides};
  }
}

TEST(StripCharsTest, RemovesEverywhere) {
  EXPECT_EQ(StripChars("  A  B C ", " "), "ABC");
  EXPECT_EQ(StripChars("a-b_c-", "_-"), "abc");
  EXPECT_EQ(StripChars("abc", ""), "abc");
  EXPECT_EQ(StripChars("", " "), "");
  EXPECT_EQ(StripChars("\xff\x80x", "\xff"), "\x80x");
}

TEST(EqualsIgnoreCaseTest, FoldsOnlyAtoZ) {
  EXPECT_TRUE(EqualsIgnoreCase("Files_Area", "FILES_area"));
  EXPECT_TRUE(EqualsIgnoreCase("", ""));
  EXPECT_FALSE(EqualsIgnoreCase("abc", "abcd"));
  EXPECT_FALSE(EqualsIgnoreCase("\xe4", "\xc4"));  // no folding above 127
  EXPECT_FALSE(EqualsIgnoreCase("@", "`"));        // 64 and 96 differ
  EXPECT_FALSE(EqualsIgnoreCase("[", "{"));
}

}  // namespace
}  // namespace korvane
