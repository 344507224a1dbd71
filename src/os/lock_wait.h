// Waiting for a lock another run holds, the same on every host: the lock is
// tried, and while it is busy tried again after a short pause, until it is
// taken or the wait is over.
#ifndef KORVANE_OS_LOCK_WAIT_H_
#define KORVANE_OS_LOCK_WAIT_H_

#include <chrono>
#include <functional>

#include "os/host.h"

namespace korvane {

// The time and the pauses as the host has them.
class LockWaitClock {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~LockWaitClock() = default;
  [[nodiscard]] virtual Clock::time_point Now() const = 0;
  // Sleeps for about pause (at least pause, where the host rounds).
  virtual void Pause(Clock::duration pause) const = 0;
};

// The longest pause between two tries.
inline constexpr std::chrono::milliseconds kLockRetryPause{50};

// Calls try_lock (which answers kHeld, kBusy or kUnsupported at once) until
// it answers other than kBusy, or until wait has passed since the first try;
// then returns its last answer. With a zero wait it is tried once.
LockState WaitForLock(const std::function<LockState()>& try_lock,
                      std::chrono::milliseconds wait,
                      const LockWaitClock& clock);

}  // namespace korvane

#endif  // KORVANE_OS_LOCK_WAIT_H_
