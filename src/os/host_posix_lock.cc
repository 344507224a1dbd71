// The POSIX host's file locks: flock, which every process that asks for
// it honours and the tosser's writes ignore.
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "os/host_posix.h"
#include "os/host_posix_io.h"
#include "os/lock_wait.h"

namespace korvane {

namespace {

using posix::CloseFd;

// Owns the descriptor together with the lock on it, so the lock lasts exactly as long as this
// object.
class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  // Unlocks before closing because a flock belongs to the open file, not to one descriptor: with a
  // duplicate left in a forked process, the close alone would not release it.
  ~PosixFileLock() override {
    ::flock(fd_, LOCK_UN);
    CloseFd(fd_);
  }

 private:
  int fd_;
};

class SleepingClock final : public LockWaitClock {
 public:
  [[nodiscard]] Clock::time_point Now() const override { return Clock::now(); }
  void Pause(Clock::duration pause) const override {
    // nanosleep takes whole seconds and a remainder below 1'000'000'000: a pause of 1500 ms
    // becomes {1, 500'000'000}. A caught signal ends the sleep early, and the rest is not slept.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count();
    const timespec ts{static_cast<std::time_t>(ns / 1'000'000'000),
                      static_cast<long>(ns % 1'000'000'000)};
    ::nanosleep(&ts, nullptr);
  }
};

}  // namespace

LockResult PosixHost::LockFile(const std::string& path, LockMode mode) {
  const bool wait = mode == LockMode::kWait;
  std::optional<std::string> found =
      posix::ResolveOnDisk(path, CurrentDirectory());
  if (!found) {
    return {};
  }
  const int fd = posix::OpenRegular(*found, O_RDONLY);
  if (fd < 0) {
    return {};
  }
  const LockState state = WaitForLock(
      [fd] {
        // Repeats only after EINTR, looking at the stop signal before each try, so an interrupting
        // stop signal yields kStopped. LOCK_NB keeps flock from blocking here; the waiting is left
        // to WaitForLock.
        for (;;) {
          if (posix::StopSignal() != 0) {
            return LockState::kStopped;
          }
          if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return LockState::kHeld;
          }
          if (errno != EINTR) {
            // Anything but a lock held elsewhere: no locks on this file
            // system.
            return errno == EWOULDBLOCK || errno == EAGAIN
                       ? LockState::kBusy
                       : LockState::kUnsupported;
          }
        }
      },
      wait ? LockWait() : std::chrono::milliseconds(0), SleepingClock());
  // Only a held lock hands fd over to the PosixFileLock; in any other state it is closed below.
  if (state == LockState::kHeld) {
    return {state, std::make_unique<PosixFileLock>(fd)};
  }
  CloseFd(fd);
  return {state, nullptr};
}

}  // namespace korvane
