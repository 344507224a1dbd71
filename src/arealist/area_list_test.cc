#include "arealist/area_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "text/string_util.h"

namespace korvane {
namespace {

using Names = std::vector<std::string>;

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareAreaNamesTest, Table) {
  struct Case {
    std::string a, b;
    bool case_sensitive;
    int sign;
  };
  const std::vector<Case> cases = {
      {"AREA1", "AREA10", false, -1},  // a prefix sorts first
      {"AREA10", "AREA1", true, 1},
      {"AREA2", "AREA10", false, 1},  // bytes, not numbers
      {"alpha", "ALPHA", false, 0},
      {"alpha", "ALPHA", true, 1},
      {"ALPHA", "Beta", true, -1},
      {"Beta", "alpha", true, -1},  // capitals before small letters
      {"alpha", "Beta", false, -1},
      {"A_", "AZ", false, 1},  // '_' after the letters ignoring case
      {"A_", "Az", true, -1},  // and between Z and a otherwise
      {"A_", "AZ", true, 1},
      {"\x80", "z", false, 1},     // unsigned bytes
      {"\xe4", "\xc4", false, 1},  // no folding above 127
      {"@", "`", false, -1},
      {"", "", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareAreaNames(c.a, c.b, c.case_sensitive)), c.sign)
        << c.a << " vs " << c.b << " case_sensitive " << c.case_sensitive;
  }
  // The value is the difference of the first differing bytes.
  EXPECT_EQ(CompareAreaNames("AB", "AD", /*case_sensitive=*/true), 'B' - 'D');
  EXPECT_EQ(CompareAreaNames("ab", "AD", /*case_sensitive=*/false), 'B' - 'D');
}

void Fill(AreaList& list, const Names& names) {
  for (const std::string& n : names) {
    list.InsertName(n);
  }
}

struct PurgeCase {
  const char* what;
  bool case_sensitive;
  Names inserted;
  Names sorted;
  Names purged;
};

TEST(AreaListTest, InsertAndPurge) {
  const std::vector<PurgeCase> cases = {
      {"case ignored, last insertion first",
       false,
       {"beta", "Alpha", "ALPHA"},
       {"ALPHA", "Alpha", "beta"},
       {"ALPHA", "beta"}},
      {"case kept, neighbours",
       true,
       {"ALPHA", "alpha"},
       {"ALPHA", "alpha"},
       {"ALPHA"}},
      {"case kept, apart",
       true,
       {"ALPHA", "Beta", "alpha"},
       {"ALPHA", "Beta", "alpha"},
       {"ALPHA", "Beta", "alpha"}},
      {"five copies",
       false,
       {"X", "X", "X", "X", "X"},
       {"X", "X", "X", "X", "X"},
       {"X"}},
      {"five copies, case kept",
       true,
       {"X", "X", "X", "X", "X"},
       {"X", "X", "X", "X", "X"},
       {"X"}},
      {"prefix",
       false,
       {"AREA10", "AREA1"},
       {"AREA1", "AREA10"},
       {"AREA1", "AREA10"}},
      {"runs of mixed case",
       false,
       {"b", "a", "B", "A", "a", "c", "b"},
       {"a", "A", "a", "b", "B", "b", "c"},
       {"a", "b", "c"}},
      {"empty", false, {}, {}, {}},
  };
  for (const PurgeCase& c : cases) {
    AreaList list(c.case_sensitive);
    Fill(list, c.inserted);
    EXPECT_EQ(list.Names(), c.sorted) << c.what;
    EXPECT_EQ(list.Count(), static_cast<std::int16_t>(c.sorted.size()))
        << c.what;
    list.PurgeDuplicates();
    EXPECT_EQ(list.Names(), c.purged) << c.what;
    EXPECT_EQ(list.Count(), static_cast<std::int16_t>(c.purged.size()))
        << c.what;
  }
}

TEST(AreaListTest, FirstAndRemoveFirstTakeNamesInOrder) {
  AreaList list(/*case_sensitive=*/false);
  Fill(list, {"c", "A", "b", "a", "C"});
  Names taken;
  while (list.Count() > 0) {
    taken.push_back(list.First());
    list.RemoveFirst();
  }
  EXPECT_EQ(taken, (Names{"a", "A", "b", "C", "c"}));
  // The list works on after being emptied, and after partial removal.
  list.InsertName("z");
  list.InsertName("y");
  list.RemoveFirst();
  list.InsertName("x");
  EXPECT_EQ(list.Names(), (Names{"x", "z"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  list.InsertName("w");
  EXPECT_EQ(list.Names(), (Names{"w"}));
}

TEST(AreaListTest, RemoveFirstWithinARunOfCopies) {
  AreaList list(/*case_sensitive=*/false);
  Fill(list, {"n", "N", "N", "n"});
  EXPECT_EQ(list.Names(), (Names{"n", "N", "N", "n"}));
  list.RemoveFirst();
  EXPECT_EQ(list.First(), "N");
  list.RemoveFirst();
  list.RemoveFirst();
  EXPECT_EQ(list.Names(), (Names{"n"}));
  EXPECT_EQ(list.Count(), 1);
}

TEST(AreaListTest, ManyRemovalsAreCheap) {
  // RemoveFirst only moves the front, so emptying a full list is linear.
  AreaList list(/*case_sensitive=*/false);
  for (std::size_t i = 0; i < AreaList::kMaxNames; ++i) {
    list.InsertName("AREA" + std::to_string(100000 + i));
  }
  std::string previous;
  while (list.Count() > 0) {
    ASSERT_LT(previous, list.First());
    previous = list.First();
    list.RemoveFirst();
  }
}

TEST(AreaListTest, FullOfDifferentNamesIsFatal) {
  for (bool case_sensitive : {false, true}) {
    AreaList list(case_sensitive);
    for (std::size_t i = 0; i < AreaList::kMaxNames; ++i) {
      list.InsertName("N" + std::to_string(100000 + i));
    }
    EXPECT_EQ(list.Count(), 16380);
    try {
      list.InsertName("N");
      ADD_FAILURE() << "no FatalError";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, kListFull);
    }
    EXPECT_EQ(list.Count(), 16380);
  }
}

TEST(AreaListTest, CaseSensitiveFullListOfCaseVariantsIsFatal) {
  // Names that differ only in case are different names in byte order; the
  // early purge must not remove them (see EarlyPurgeKeepsTheFinalList).
  AreaList list(/*case_sensitive=*/true);
  for (std::size_t i = 0; i < AreaList::kMaxNames / 2; ++i) {
    const std::string name = "n" + std::to_string(100000 + i);
    list.InsertName(name);
    list.InsertName(UpperString(name));
  }
  EXPECT_THROW(list.InsertName("x"), FatalError);
}

// The list the rules give without any capacity: sorted, equal names newest
// first, then of each run of neighbours equal with case ignored the first.
Names Unbounded(bool case_sensitive, const Names& inserted) {
  std::vector<std::pair<std::string, std::size_t>> all;
  for (std::size_t i = 0; i < inserted.size(); ++i) {
    all.emplace_back(inserted[i], i);
  }
  std::sort(all.begin(), all.end(), [&](const auto& x, const auto& y) {
    const int c = CompareAreaNames(x.first, y.first, case_sensitive);
    return c != 0 ? c < 0 : x.second > y.second;
  });
  // The purge compares each name with its left neighbour in the full list.
  Names purged;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i == 0 || !EqualsIgnoreCase(all[i].first, all[i - 1].first)) {
      purged.push_back(all[i].first);
    }
  }
  return purged;
}

TEST(AreaListTest, EarlyPurgeKeepsTheFinalList) {
  std::mt19937 rng(7);
  // Far more names than the list holds, from few areas in every case.
  Names many;
  for (int i = 0; i < 60000; ++i) {
    std::string name = "area" + std::to_string(rng() % 300);
    for (char& c : name) {
      if (rng() % 2 == 0) {
        c = UpperChar(c);
      }
    }
    many.push_back(name);
  }
  // A full list of Q and q, then R, which sorts between them in byte
  // order: purging Q and q together before R goes in would lose the q
  // that the final purge keeps.
  Names trap;
  for (std::size_t i = 0; i < AreaList::kMaxNames; ++i) {
    trap.push_back(i % 2 == 0 ? "Q" : "q");
  }
  trap.push_back("R");
  for (const Names& inserted : {many, trap}) {
    for (bool case_sensitive : {false, true}) {
      AreaList list(case_sensitive);
      Fill(list, inserted);
      list.PurgeDuplicates();
      EXPECT_EQ(list.Names(), Unbounded(case_sensitive, inserted))
          << "case_sensitive " << case_sensitive;
    }
  }
  AreaList list(/*case_sensitive=*/true);
  Fill(list, trap);
  list.PurgeDuplicates();
  EXPECT_EQ(list.Names(), (Names{"Q", "R", "q"}));
}

// A script of operations: "+name" inserts, "-" removes the first, "C"
// clears, "P" purges duplicates.
struct ScriptCase {
  const char* what;
  bool case_sensitive;
  Names script;
  Names expected;
};

void RunScript(AreaList& list, const Names& script) {
  for (const std::string& op : script) {
    if (op[0] == '+') {
      list.InsertName(op.substr(1));
    } else if (op == "-") {
      list.RemoveFirst();
    } else if (op == "C") {
      list.Clear();
    } else if (op == "P") {
      list.PurgeDuplicates();
    }
  }
}

TEST(AreaListTest, NamesMetBeforeFindTheirPlace) {
  // A name inserted again goes straight to the names equal to it; these
  // cases change what those names are, or where they stand, in between.
  const std::vector<ScriptCase> cases = {
      {"case variants interleaved",
       false,
       {"+ab", "+AB", "+b", "+ab", "+Ab", "+a", "+AB", "+ab"},
       {"a", "ab", "AB", "Ab", "ab", "AB", "ab", "b"}},
      {"case variants interleaved, case kept",
       true,
       {"+ab", "+AB", "+b", "+ab", "+Ab", "+a", "+AB", "+ab"},
       {"AB", "AB", "Ab", "a", "ab", "ab", "ab", "b"}},
      {"newest variant removed, older one met again",
       false,
       {"+ab", "+AB", "-", "+ab", "+AB"},
       {"AB", "ab", "ab"}},
      {"run emptied and its place taken by another name",
       false,
       {"+a", "+b", "-", "+c", "+a", "+c"},
       {"a", "b", "c", "c"}},
      {"run emptied, case kept",
       true,
       {"+a", "+b", "-", "+c", "+a", "+b"},
       {"a", "b", "b", "c"}},
      {"after Clear",
       false,
       {"+m", "+n", "+M", "C", "+n", "+m", "+z", "+M"},
       {"M", "m", "n", "z"}},
      {"after the last name is removed",
       false,
       {"+m", "+n", "-", "-", "+n", "+m", "+n"},
       {"m", "n", "n"}},
      {"case kept: purged run's place taken by another name",
       true,
       {"+A", "+a", "P", "+B", "+a", "+A"},
       {"A", "A", "B", "a"}},
      {"after purge, older variant met again",
       false,
       {"+q", "+Q", "+q", "P", "+Q", "+q"},
       {"q", "Q", "q"}},
  };
  for (const ScriptCase& c : cases) {
    AreaList list(c.case_sensitive);
    RunScript(list, c.script);
    EXPECT_EQ(list.Names(), c.expected) << c.what;
    EXPECT_EQ(list.Count(), static_cast<std::int16_t>(c.expected.size()))
        << c.what;
  }
}

TEST(AreaListTest, ManyCaseVariantsOfOneName) {
  // Far more different texts than the list holds names, all equal with
  // case ignored, with other names in between: the newest stays in front
  // of its equals throughout.
  AreaList list(/*case_sensitive=*/false);
  const std::string base = "abcdefghijklmnop";
  std::string newest;
  for (std::uint32_t i = 0; i < 34000; ++i) {
    std::string name = base;
    for (std::size_t bit = 0; bit < name.size(); ++bit) {
      if ((i * 40503u) >> bit & 1) {
        name[bit] = UpperChar(name[bit]);
      }
    }
    if (i % 1000 == 0) {
      list.InsertName(i % 2000 == 0 ? "B" : "a");
    }
    list.InsertName(name);
    newest = name;
    if (i % 997 == 0) {
      const Names names = list.Names();
      ASSERT_TRUE(std::is_sorted(
          names.begin(), names.end(),
          [](const std::string& x, const std::string& y) {
            return CompareAreaNames(x, y, /*case_sensitive=*/false) < 0;
          }));
      const auto first_equal = std::find_if(
          names.begin(), names.end(),
          [&](const std::string& n) { return EqualsIgnoreCase(n, base); });
      ASSERT_NE(first_equal, names.end());
      ASSERT_EQ(*first_equal, newest) << i;
    }
  }
  list.PurgeDuplicates();
  EXPECT_EQ(list.Names(), (Names{"a", newest, "B"}));
}

}  // namespace
}  // namespace korvane
