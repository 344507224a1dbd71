/*
 * Loads small INI texts through a fake host into one reader and checks what the key lookup, the
 * typed readers and reference expansion return. The tables run each text through the same reader,
 * so a later Load has to replace the lines of the one before. The typed readers write only when a
 * value is acceptable, so their targets start with a known value (99, "old", or both states of a
 * flag) that shows when nothing was written. The chain tests fix the exact nesting depth at which
 * a reference is left as its bare key.
 */
#include <gtest/gtest.h>

#include <string>

#include "inifile/ini_file.h"
#include "inifile/stack_remaining.h"
#include "os/fake_host.h"

namespace korvane {
namespace {

class IniKeysTest : public ::testing::Test {
 protected:
  // Reuses one path, so the new text must take the place of the old. Loading selects the whole
  // store again, but a SetExpandRefs(true) made earlier stays in force, which the last lookup of
  // the ring test needs.
  void Load(const std::string& text) {
    host_.AddFile("/work/k.ini", text);
    ini_.LoadFile();
  }

  FakeHost host_;
  // Has to stay below host_: members are built in declaration order, and this constructor already
  // loads the named file. No such file exists yet, so the store starts empty.
  IniFile ini_{host_, "/work/k.ini"};
};

TEST(NormalizeKeyTest, Forms) {
  EXPECT_EQ(IniFile::NormalizeKey("", 41), "");
  EXPECT_EQ(IniFile::NormalizeKey("Max Areas = 3", 41), "MAXAREAS");
  EXPECT_EQ(IniFile::NormalizeKey("MAXAREAS:=3", 41), "MAXAREAS");
  // Only one final ":" goes, so "a::" keeps its first colon.
  EXPECT_EQ(IniFile::NormalizeKey("a::=3", 41), "A:");
  EXPECT_EQ(IniFile::NormalizeKey(";MaxAreas=3", 41), ";MAXAREAS");
  EXPECT_EQ(IniFile::NormalizeKey("=3", 41), "");
  EXPECT_EQ(IniFile::NormalizeKey("bare key", 41), "BAREKEY");
  EXPECT_EQ(IniFile::NormalizeKey("\tTab=1", 41), "\tTAB");
  // The cut comes before the blanks go: blanks count.
  EXPECT_EQ(IniFile::NormalizeKey("a b c=1", 3), "AB");
}

struct IntCase {
  const char* file;
  std::int16_t expected;
};

// The result is the low 16 bits of a 32-bit number: 70000 is 65536 + 4464 and gives 4464, while
// 2147483647 is $7FFFFFFF, whose low half $FFFF reads as -1. The first line with the key decides
// even when it has no usable value, so a bare "MaxAreas" above "MaxAreas=3" leaves 99.
TEST_F(IniKeysTest, ReadIntTable) {
  const IntCase cases[] = {
      {"maxareas=3", 3},
      {"Max Areas = 3", 3},
      {"MAXAREAS:=3", 3},
      {";MaxAreas=3", 99},
      {"MaxAreas\r\nMaxAreas=3", 99},
      {"MaxAreas=\r\nMaxAreas=3", 99},
      {"MaxAreas=4\r\nMaxAreas=3", 4},
      {"MaxAreas=$7F", 127},
      {"MaxAreas=$7f", 127},
      {"MaxAreas=-$10", -16},
      {"MaxAreas=+12", 12},
      {"MaxAreas=-1", -1},
      {"MaxAreas= 1 2 ", 12},
      {"MaxAreas=12abc", 99},
      {"MaxAreas=70000", 4464},
      {"MaxAreas=2147483647", -1},
      {"MaxAreas=2147483648", 99},
      {"MaxAreas=-2147483648", 0},
      {"MaxAreas=-2147483649", 99},
      {"MaxAreas=$FFFFFFFF", -1},
      {"MaxAreas=$100000000", 99},
      {"MaxAreas=$", 99},
      {"MaxAreas=-", 99},
      {"MaxAreas=$G", 99},
      {"MaxAreas=\t3", 99},
      {"MaxAreas=3.0", 99},
      // Only the first 21 characters of the value are read.
      {"MaxAreas=                         3", 99},
  };
  for (const IntCase& c : cases) {
    Load(c.file);
    // Set anew for every row; otherwise the result of an earlier row could pass for an untouched
    // number.
    std::int16_t n = 99;
    ini_.ReadInt("MaxAreas", &n);
    EXPECT_EQ(n, c.expected) << c.file;
  }
}

// Each value is read into a flag that starts false and one that starts true. Equal results mean
// the value set or cleared the flag; false then true means it was left alone, as for "Off", "1"
// and a "yes" behind a tab, since only blanks are stripped.
TEST_F(IniKeysTest, ReadBoolTable) {
  struct Case {
    const char* value;
    bool from_false;
    bool from_true;
  };
  const Case cases[] = {
      {"yes", true, true},   {" Y e s ", true, true}, {"TRUE", true, true},
      {"tRuE", true, true},  {"no", false, false},    {"False", false, false},
      {"Off", false, true},  {"1", false, true},      {"", false, true},
      {"yess", false, true}, {"\tyes", false, true},
  };
  for (const Case& c : cases) {
    Load(std::string("CaseSensitive=") + c.value);
    bool flag = false;
    ini_.ReadBool("CaseSensitive", &flag);
    EXPECT_EQ(flag, c.from_false) << c.value;
    flag = true;
    ini_.ReadBool("CaseSensitive", &flag);
    EXPECT_EQ(flag, c.from_true) << c.value;
  }
  Load("other=yes");
  bool flag = false;
  ini_.ReadBool("CaseSensitive", &flag);
  EXPECT_FALSE(flag);
}

TEST_F(IniKeysTest, ReadStringTable) {
  const std::string v300(300, 'v');
  const std::string v255(255, 'w');
  struct Case {
    std::string file;
    std::string expected;
  };
  const Case cases[] = {
      {"Command=" + v300, v300.substr(0, 255)},
      {"Command=" + v255, v255},
      {"Command= C:\\BIN\\REBUILD.EXE ", " C:\\BIN\\REBUILD.EXE "},
      {"Command=a=b", "a=b"},
      {"Command=", "old"},
      {"Command", "old"},
      {"Other=x", "old"},
  };
  for (const Case& c : cases) {
    Load(c.file);
    std::string text = "old";
    ini_.ReadString("Command", &text);
    EXPECT_EQ(text, c.expected) << c.file;
  }
}

TEST_F(IniKeysTest, GetValueCutsToMaxLength) {
  Load("key=abcdef");
  EXPECT_EQ(ini_.GetValue("key", 3), "abc");
  // The request ends at its first "=", so "KEY=ignored" asks for KEY.
  EXPECT_EQ(ini_.GetValue("KEY=ignored", 255), "abcdef");
  EXPECT_EQ(ini_.GetValue("missing", 255), "");
}

TEST_F(IniKeysTest, QualifiedKeysSelectAndPutTheSelectionBack) {
  Load(
      "k=top\r\n"
      "[Main]\r\n"
      "k=main\r\n"
      "[Main|Extra]\r\n"
      "k=extra\r\n"
      "[Other]\r\n"
      "k=other\r\n");
  ini_.SelectSection("Other");
  EXPECT_EQ(ini_.GetValue("Main||k", 255), "main");
  EXPECT_EQ(ini_.GetValue("main|extra|k", 255), "extra");
  EXPECT_EQ(ini_.GetValue("|Extra|k", 255), "other");
  EXPECT_EQ(ini_.SectionFirst(), 6);
  EXPECT_EQ(ini_.SubsectionFirst(), 6);
  // A missing section leaves the previous range to search.
  EXPECT_EQ(ini_.GetValue("Nowhere||k", 255), "other");
  // With a single bar the request keeps the bar and matches no line.
  EXPECT_EQ(ini_.GetValue("Main|k", 255), "");
  ini_.SelectSection("");
  EXPECT_EQ(ini_.GetValue("k", 255), "top");
}

TEST_F(IniKeysTest, ReferencesExpand) {
  Load(
      "Drive=D:\r\n"
      "Path=[Drive]\\FILES\r\n"
      "Full=[Path]\\[Name]\r\n"
      "Name=NEWS\r\n"
      "Undefined=x[Nothing]y\r\n"
      "Open=a[b\r\n"
      "Self=[Self]\r\n"
      "Qualified=[Sec||k]!\r\n"
      "[Sec]\r\n"
      "k=in sec\r\n");
  EXPECT_EQ(ini_.GetValue("Full", 255), "[Path]\\[Name]");
  ini_.SetExpandRefs(true);
  EXPECT_EQ(ini_.GetValue("Full", 255), "D:\\FILES\\NEWS");
  // A missing key yields an empty value, which replaces the whole reference, brackets included.
  EXPECT_EQ(ini_.GetValue("Undefined", 255), "xy");
  EXPECT_EQ(ini_.GetValue("Open", 255), "a[b");
  // Every level asks for Self again until the stack reserve refuses one; the refused level leaves
  // the bare key, which has no brackets and passes up unchanged.
  EXPECT_EQ(ini_.GetValue("Self", 255), "Self");
  EXPECT_EQ(ini_.GetValue("Qualified", 255), "in sec!");
  EXPECT_EQ(ini_.SectionFirst(), 0);
  EXPECT_TRUE(ini_.ExpandRefs());
}

// Lines K0=[K1] up to K<n-1>=[K<n>], then K<n>=end.
std::string ChainOfReferences(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += "K" + std::to_string(i) + "=[K" + std::to_string(i + 1) + "]\r\n";
  }
  return text + "K" + std::to_string(n) + "=end\r\n";
}

TEST_F(IniKeysTest, ChainsOfReferencesResolveTwentyDeep) {
  Load(ChainOfReferences(20));
  ini_.SetExpandRefs(true);
  EXPECT_EQ(ini_.GetValue("K0", 255), "end");
}

// Every build nests exactly as deep: the 134th nested lookup still gives its
// value, the 135th is refused and leaves its bare key.
TEST_F(IniKeysTest, ReferencesNest134DeepOnEveryBuild) {
  Load(ChainOfReferences(200));
  ini_.SetExpandRefs(true);
  // K0 is the outer lookup at depth 0, so K134 is the 134th nested one and its reference to K135
  // is refused. From K66 the end, K200, lies exactly 134 deep and is reached; from K65 it would be
  // the 135th, so its name is left.
  EXPECT_EQ(ini_.GetValue("K0", 255), "K135");
  EXPECT_EQ(ini_.GetValue("K1", 255), "K136");
  EXPECT_EQ(ini_.GetValue("K66", 255), "end");
  EXPECT_EQ(ini_.GetValue("K65", 255), "K200");
}

TEST_F(IniKeysTest, SelfReferenceEndsAtTheReserve) {
  Load("A=[A]\r\n");
  ini_.SetExpandRefs(true);
  EXPECT_EQ(ini_.GetValue("A", 255), "A");
  std::string text = "old";
  ini_.ReadString("A", &text);
  EXPECT_EQ(text, "A");
}

TEST_F(IniKeysTest, RingsAndBranchingSelfReferencesEnd) {
  Load(
      "A=[B]\r\n"
      "B=[A]\r\n"
      "C=x[C][C][C][C][C][C][C][C][C][C][C][C]\r\n"
      "D=[E]y\r\n"
      "E=[D]x\r\n");
  ini_.SetExpandRefs(true);
  const std::string a = ini_.GetValue("A", 255);
  EXPECT_TRUE(a == "A" || a == "B") << a;
  const std::string c = ini_.GetValue("C", 255);
  EXPECT_LE(c.size(), 41u);
  // The first reference puts a value that itself begins with "x" right after the outer "x". 41 is
  // the length that the working copy is cut back to after every replacement.
  EXPECT_EQ(c.substr(0, 2), "xx");
  const std::string d = ini_.GetValue("D", 255);
  EXPECT_LE(d.size(), 41u);
  ASSERT_FALSE(d.empty());
  // Each level puts the inner result first and its own letter behind it, so the cut at 41 drops
  // letters from the end and the bare key stays in front.
  EXPECT_TRUE(d[0] == 'D' || d[0] == 'E') << d;
  // The lookup after a stopped one starts with the whole reserve again.
  Load("F=[G]\r\nG=g\r\n");
  EXPECT_EQ(ini_.GetValue("F", 255), "g");
}

TEST(StackRemainingTest, CountsAFixedCostPerNestedLookup) {
  EXPECT_EQ(StackRemaining(0), kStackBudget);
  EXPECT_EQ(StackRemaining(1), kStackBudget - kNestedLookupCost);
  // The reserve of 512 bytes holds after 134 nested lookups, not after 135.
  EXPECT_GT(StackRemaining(134), 511);
  EXPECT_LE(StackRemaining(135), 511);
  EXPECT_GT(StackRemaining(135), 0);
  // The largest depth would expose a cost product that wraps in 32 bits and gives stack back.
  for (const std::uint32_t depth : {136u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(StackRemaining(depth), 0) << depth;
  }
}

}  // namespace
}  // namespace korvane
