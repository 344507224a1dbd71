// The area list against a plainly written reference list, under random
// insertions, removals, clears and purges.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "arealist/area_list.h"
#include "base/fatal_error.h"
#include "text/string_util.h"

namespace korvane {
namespace {

using Names = std::vector<std::string>;

// The list as the rules describe it: one sorted vector, a binary search for
// each insertion, removal from the front, the early purge of a full list.
// It holds pointers to interned texts, so that the shifts stay cheap.
class ReferenceList {
 public:
  explicit ReferenceList(bool case_sensitive)
      : case_sensitive_(case_sensitive) {}

  // Returns false where the list is full and InsertName must throw.
  bool Insert(const std::string& name) {
    if (names_.size() >= AreaList::kMaxNames) {
      if (case_sensitive_) {
        RemoveNeighbours(
            [](const std::string& a, const std::string& b) { return a == b; });
      } else {
        Purge();
      }
      if (names_.size() >= AreaList::kMaxNames) {
        return false;
      }
    }
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = static_cast<std::ptrdiff_t>(names_.size()) - 1;
    while (low <= high) {
      const std::ptrdiff_t middle = (low + high) / 2;
      if (CompareAreaNames(*names_[static_cast<std::size_t>(middle)], name,
                           case_sensitive_) < 0) {
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    names_.insert(names_.begin() + low, &*texts_.insert(name).first);
    return true;
  }
  void RemoveFirst() { names_.erase(names_.begin()); }
  void Clear() { names_.clear(); }
  void Purge() {
    RemoveNeighbours([](const std::string& a, const std::string& b) {
      return EqualsIgnoreCase(a, b);
    });
  }
  std::size_t Size() const { return names_.size(); }
  const std::string& First() const { return *names_.front(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const std::string* name : names_) {
      names.push_back(*name);
    }
    return names;
  }

 private:
  // Removes each name that is the same as its left neighbour in the list
  // as it stands before (removing from the back never changes the left
  // neighbour of a name not yet looked at).
  template <typename Same>
  void RemoveNeighbours(Same same) {
    std::vector<const std::string*> kept;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (i == 0 || !same(*names_[i], *names_[i - 1])) {
        kept.push_back(names_[i]);
      }
    }
    names_ = std::move(kept);
  }

  bool case_sensitive_;
  std::set<std::string> texts_;
  std::vector<const std::string*> names_;
};

struct Mix {
  const char* what;
  int operations;
  int check_every;  // full comparison of the names
  int bases;        // different names with case ignored
  int remove_per_mille;
  int clear_per_mille;
  int purge_per_mille;
};

// Random operations on the list and on the reference, compared.
void CompareWithReference(const Mix& mix) {
  for (bool case_sensitive : {false, true}) {
    SCOPED_TRACE(std::string(mix.what) + ", case_sensitive " +
                 std::to_string(case_sensitive));
    std::mt19937 rng(11);
    AreaList list(case_sensitive);
    ReferenceList reference(case_sensitive);
    int fatal = 0;
    for (int i = 0; i < mix.operations; ++i) {
      const int dice = static_cast<int>(rng() % 1000);
      if (dice < mix.remove_per_mille) {
        if (reference.Size() > 0) {
          ASSERT_EQ(list.First(), reference.First());
          list.RemoveFirst();
          reference.RemoveFirst();
        }
      } else if (dice < mix.remove_per_mille + mix.clear_per_mille) {
        list.Clear();
        reference.Clear();
      } else if (dice < mix.remove_per_mille + mix.clear_per_mille +
                            mix.purge_per_mille) {
        list.PurgeDuplicates();
        reference.Purge();
      } else {
        // Short names with '_' and '@' beside the letters, in any case.
        std::string name =
            std::to_string(rng() % static_cast<unsigned>(mix.bases));
        for (char& c : name) {
          c = "ab_@cdefgh"[c - '0'];
          if (rng() % 3 == 0) {
            c = UpperChar(c);
          }
        }
        if (reference.Insert(name)) {
          list.InsertName(name);
        } else {
          // A full list ends the program; a few throws are enough.
          if (++fatal > 3) {
            break;
          }
          try {
            list.InsertName(name);
            FAIL() << "no FatalError at operation " << i;
          } catch (const FatalError& e) {
            ASSERT_EQ(e.code, kListFull);
          }
        }
      }
      ASSERT_EQ(list.Count(), static_cast<std::int16_t>(reference.Size()))
          << "operation " << i;
      if (i % mix.check_every == 0) {
        ASSERT_EQ(list.Names(), reference.Names()) << "operation " << i;
      }
    }
    EXPECT_EQ(list.Names(), reference.Names());
    if (mix.bases > static_cast<int>(AreaList::kMaxNames)) {
      EXPECT_GT(fatal, 0);
    }
  }
}

// Small lists, names checked after every operation.
TEST(AreaListTest, MatchesTheReferenceListWhenChurning) {
  CompareWithReference({"churn", 10000, 1, 12, 350, 5, 5});
}

// Full lists: the early purge, and the fatal error once there are more
// different names than the list holds.
TEST(AreaListTest, MatchesTheReferenceListWhenFull) {
  CompareWithReference({"fill", 24000, 2500, 100000, 0, 0, 0});
}

TEST(AreaListTest, MatchesTheReferenceListWhenFullOfFewAreas) {
  CompareWithReference({"fill, few areas", 22000, 2500, 150, 5, 0, 0});
}

}  // namespace
}  // namespace korvane
