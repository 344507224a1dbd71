/*
 * Runs WaitForLock through a table of scripted lock answers without really sleeping. Each case has
 * its own fake clock, whose time moves only when the loop pauses, so the pauses can be compared
 * exactly. The result, the recorded pauses and the number of tries are then checked together.
 */
#include "os/lock_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

namespace korvane {
namespace {

using std::chrono::milliseconds;

// Time that passes only in the pauses, which it records.
class FakeClock final : public LockWaitClock {
 public:
  [[nodiscard]] Clock::time_point Now() const override { return now_; }
  void Pause(Clock::duration pause) const override {
    pauses_.push_back(std::chrono::duration_cast<milliseconds>(pause));
    // Adds the whole pause, so the 120 ms case lands exactly on its deadline after 50 + 50 + 20.
    now_ += pause;
  }
  [[nodiscard]] const std::vector<milliseconds>& Pauses() const {
    return pauses_;
  }

 private:
  // Mutable because the LockWaitClock interface makes Pause const.
  mutable Clock::time_point now_{};
  mutable std::vector<milliseconds> pauses_;
};

// The try answers with the given states, then with the last one for ever.
TEST(LockWaitTest, TriesUntilTheLockIsDecidedOrTheWaitIsOver) {
  constexpr LockState kHeld = LockState::kHeld;
  constexpr LockState kBusy = LockState::kBusy;
  constexpr LockState kUnsupported = LockState::kUnsupported;
  struct Case {
    std::string_view name;
    std::vector<LockState> answers;
    milliseconds wait;
    LockState expected;
    std::vector<milliseconds> pauses;
  };
  const Case cases[] = {
      {"free at once", {kHeld}, milliseconds(60000), kHeld, {}},
      {"no locks here", {kUnsupported}, milliseconds(60000), kUnsupported, {}},
      {"busy, no wait", {kBusy}, milliseconds(0), kBusy, {}},
      {"freed while waiting",
       {kBusy, kBusy, kHeld},
       milliseconds(60000),
       kHeld,
       {milliseconds(50), milliseconds(50)}},
      {"busy past the wait",
       {kBusy},
       milliseconds(120),
       kBusy,
       {milliseconds(50), milliseconds(50), milliseconds(20)}},
      {"locks gone while waiting",
       {kBusy, kUnsupported},
       milliseconds(60000),
       kUnsupported,
       {milliseconds(50)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    std::size_t tries = 0;
    const LockState got = WaitForLock(
        [&] {
          // The index stops at the last answer, so {kBusy} stays busy for ever; answers must hold
          // at least one state.
          const LockState answer =
              c.answers[std::min(tries, c.answers.size() - 1)];
          ++tries;
          return answer;
        },
        c.wait, clock);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(clock.Pauses(), c.pauses);
    // One try comes first and one follows each pause: three pauses mean four tries.
    EXPECT_EQ(tries, c.pauses.size() + 1);
  }
}

}  // namespace
}  // namespace korvane
