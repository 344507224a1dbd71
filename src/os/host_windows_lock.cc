// The Windows host's file locks.
#include <chrono>
#include <memory>
#include <string>

#include "os/host_windows.h"
#include "os/host_windows_io.h"
#include "os/lock_wait.h"

namespace korvane {

namespace {

using windows::Handle;

class WindowsFileLock final : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE h) : h_(h) {}
  ~WindowsFileLock() override {
    OVERLAPPED where = LockRange();
    ::UnlockFileEx(h_.Get(), 0, 1, 0, &where);
  }

  // One byte at 2^63 - 1, beyond any data a writer ever touches.
  static OVERLAPPED LockRange() {
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFF;
    where.OffsetHigh = 0x7FFFFFFF;
    return where;
  }

 private:
  Handle h_;
};

class SleepingClock final : public LockWaitClock {
 public:
  [[nodiscard]] Clock::time_point Now() const override { return Clock::now(); }
  // Sleep rounds down to whole milliseconds: one more makes the pause long
  // enough.
  void Pause(Clock::duration pause) const override {
    ::Sleep(static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(pause).count() +
        1));
  }
};

}  // namespace

LockResult WindowsHost::LockFile(const std::string& path, LockMode mode) {
  const bool wait = mode == LockMode::kWait;
  const HANDLE h = windows::OpenDiskFile(path, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) {
    return {};
  }
  const LockState state = WaitForLock(
      [h] {
        if (windows::ConsoleEvent() != 0) {
          return LockState::kStopped;
        }
        OVERLAPPED where = WindowsFileLock::LockRange();
        if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                         0, 1, 0, &where) != 0) {
          return LockState::kHeld;
        }
        // Anything but a lock held elsewhere: a share without locks.
        const DWORD error = ::GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
                   ? LockState::kBusy
                   : LockState::kUnsupported;
      },
      wait ? LockWait() : std::chrono::milliseconds(0), SleepingClock());
  if (state == LockState::kHeld) {
    return {state, std::make_unique<WindowsFileLock>(h)};
  }
  ::CloseHandle(h);
  return {state, nullptr};
}

}  // namespace korvane
