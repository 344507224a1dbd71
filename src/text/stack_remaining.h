// How much of the configuration reader's stack reserve is still free.
//
// Reference expansion in the configuration reader nests lookups, one inside
// the other, for as long as values keep naming other keys; a key that names
// itself would nest without end. The reader stops nesting once fewer than 512
// bytes of its reserve remain, so it needs a byte count that falls to 511 or
// less well before the real stack could run out.
//
// The reserve is measured from an anchor, not from the real stack's limit:
// the outermost lookup records its stack position in a StackAnchor, and
// StackRemaining gives the fixed budget kStackBudget less the distance between
// that anchor and the caller's current frame. The budget (just under 64 KiB)
// lies far below any stack this program runs on (the main thread has
// megabytes), and measuring from an anchor keeps the count meaningful under
// AddressSanitizer too, whose larger frames only make the count fall sooner.
// Positions come from the compiler's frame address, which stays on the real
// stack even where a sanitizer moves local variables to a heap-allocated fake
// stack.
#ifndef KORVANE_TEXT_STACK_REMAINING_H_
#define KORVANE_TEXT_STACK_REMAINING_H_

#include <cstdint>

namespace korvane {

// The reserve measured from an anchor, in bytes.
inline constexpr std::uint32_t kStackBudget = 65535;

// A stack position recorded when the anchor is made: the frame of the
// function that creates it.
class StackAnchor {
 public:
  StackAnchor();
  StackAnchor(const StackAnchor&) = delete;
  StackAnchor& operator=(const StackAnchor&) = delete;

  [[nodiscard]] std::uintptr_t position() const { return position_; }

 private:
  std::uintptr_t position_;
};

// The bytes of the reserve still free at the caller's frame: kStackBudget
// less the distance from anchor's position, 0 once that distance reaches the
// budget.
// REQUIRES: anchor was made by the caller or by a function that is still
// active below it on the same thread's stack.
[[nodiscard]] std::uint16_t StackRemaining(const StackAnchor& anchor);

}  // namespace korvane

#endif  // KORVANE_TEXT_STACK_REMAINING_H_
