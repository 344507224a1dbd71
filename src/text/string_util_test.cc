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
      {"ABCDEFGH", " ", 0, kSideRight, "ABCDEFGH"},   // width 0: unchanged
      {"ABCDEFGH", " ", -6, kSideRight, "ABCDEFGH"},  // negative never cuts
      {"ABCDEFGH", " ", 6, kSideRight, "ABCDEF"},     // positive cuts
      {"ABCDEFGH", " ", 8, kSideRight, "ABCDEFGH"},   // exact fit
      {"KVR", " ", 4, kSideRight, "KVR "},            // the program tag
      {"ab", "xy", 5, kSideLeft, "xyxab"},            // fill repeats, cut
      {"ab", "xy", 5, kSideRight, "abxyx"},
      {"ab", "xy", -5, kSideLeft, "xyxab"},  // negative pads too
      {"ab", " ", 5, 0, "ab"},               // no side: unpadded
      {"", "-", 3, kSideRight, "---"},
      // Centre mode: the left side takes D div 2 + 1, the right the rest.
      {"ab", ".", 6, kSideBoth, "...ab."},
      {"ab", ".", 3, kSideBoth, ".ab"},
      {"ab", ".", 4, kSideBoth, "..ab"},
      {"ab", ".", 7, kSideBoth, "...ab.."},
      // Other bits are ignored; centre mode only for exactly kSideBoth, so
      // both sides get the whole room and the cut keeps the left side.
      {"ab", ".", 5, 7, "...ab"},
      {"ab", ".", 5, 4 | kSideRight, "ab..."},
      {"ab", "", 5, kSideRight, "ab"},  // empty fill: nothing to pad with
  };
  for (const PadCase& c : cases) {
    EXPECT_EQ(PadString(c.s, c.fill, c.width, c.sides), c.expected)
        << "s=" << c.s << " fill=" << c.fill << " width=" << c.width
        << " sides=" << int{c.sides};
  }
}

TEST(PadStringTest, ResultIsCutTo255) {
  EXPECT_EQ(PadString("x", " ", 300, kSideRight).size(), 255u);
  // The joined text is cut at 255 before the width cut, from the left.
  EXPECT_EQ(PadString("x", " ", -300, kSideLeft), std::string(255, ' '));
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
      {"", " ", kSideBoth, ""},
      {"  a b  ", "", kSideBoth, "  a b  "},  // empty set
      {"  a b  ", " ", kSideBoth, "a b"},
      {"  a b  ", " ", kSideLeft, "a b  "},  // trailing stay
      {"  a b  ", " ", kSideRight, "  a b"},
      {"  a b  ", " ", 0, "  a b  "},
      {"abcabc", "cba", kSideBoth, ""},    // set holds every char
      {"xyAxy", "yx", kSideBoth, "A"},     // order and repeats
      {"\tA\t", " ", kSideBoth, "\tA\t"},  // exact bytes only
      {"aAa", "A", kSideBoth, "aAa"},      // case-sensitive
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
