/*
 * Retries a lock until a deadline, measuring and pausing only through the given clock.
 */
#include "os/lock_wait.h"

#include <algorithm>

namespace korvane {

LockState WaitForLock(const std::function<LockState()>& try_lock,
                      std::chrono::milliseconds wait,
                      const LockWaitClock& clock) {
  using Clock = LockWaitClock::Clock;
  const Clock::time_point deadline = clock.Now() + wait;
  for (;;) {
    const LockState state = try_lock();
    if (state != LockState::kBusy) {
      return state;
    }
    const Clock::time_point now = clock.Now();
    if (now >= deadline) {
      return LockState::kBusy;
    }
    // Cut to the time left: 120 ms gives pauses of 50, 50 and 20, then a last try.
    clock.Pause(std::min<Clock::duration>(deadline - now, kLockRetryPause));
  }
}

}  // namespace korvane
