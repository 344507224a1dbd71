// How much of the configuration reader's stack reserve is still free.
//
// Reference expansion in the configuration reader nests lookups, one inside
// the other, for as long as values keep naming other keys; a key that names
// itself would nest without end. The reader stops nesting once fewer than 512
// bytes of its reserve remain, so it needs a byte count that falls to 511 or
// less well before the real stack could run out.
//
// The reserve is notional: every nested lookup counts a fixed
// kNestedLookupCost bytes against the budget kStackBudget, whatever the
// compiler makes of the real frames. So the same configuration file gives the
// same values on every build, with any compiler, optimisation or sanitizer.
// The cost is about what one level of nesting takes on the real stack of an
// optimised build; 134 nested lookups leave more than 511 bytes, the 135th
// does not. The budget lies far below any stack this program runs on (the
// main thread has megabytes), even with a sanitizer's larger frames.
#ifndef KORVANE_INIFILE_STACK_REMAINING_H_
#define KORVANE_INIFILE_STACK_REMAINING_H_

#include <cstdint>

namespace korvane {

// The reserve, in bytes.
inline constexpr std::uint32_t kStackBudget = 65535;
// What one nested lookup counts against the reserve, in bytes.
inline constexpr std::uint32_t kNestedLookupCost = 484;

// The bytes of the reserve still free after depth nested lookups:
// kStackBudget less depth times kNestedLookupCost, 0 once that reaches the
// budget.
[[nodiscard]] constexpr std::uint16_t StackRemaining(std::uint32_t depth) {
  if (depth >= kStackBudget / kNestedLookupCost + 1) {
    return 0;
  }
  const std::uint32_t used = depth * kNestedLookupCost;
  return used >= kStackBudget ? 0
                              : static_cast<std::uint16_t>(kStackBudget - used);
}

}  // namespace korvane

#endif  // KORVANE_INIFILE_STACK_REMAINING_H_
