#include "text/stack_remaining.h"

namespace korvane {

namespace {

// The frame of the function that calls this one. Kept out of line so that the
// position is taken in a frame of its own, below the caller's.
[[gnu::noinline]] std::uintptr_t CallerFramePosition() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

StackAnchor::StackAnchor() : position_(CallerFramePosition()) {}

std::uint16_t StackRemaining(const StackAnchor& anchor) {
  const std::uintptr_t here = CallerFramePosition();
  const std::uintptr_t anchor_position = anchor.position();
  // Stacks grow downwards on every host Korvane runs on; the distance is
  // taken either way so that a host growing upwards is measured alike.
  const std::uintptr_t used =
      here <= anchor_position ? anchor_position - here : here - anchor_position;
  if (used >= kStackBudget) {
    return 0;
  }
  return static_cast<std::uint16_t>(kStackBudget - used);
}

}  // namespace korvane
