// Korvane with short waits: a run that finds the tosser log locked by
// another run gives up after a fifth of a second instead of a minute, and
// one whose log ends in an unfinished line waits a fifth of a second for
// its line end instead of two.
#include <chrono>

#include "driver/run.h"

#if defined(_WIN32)
#include "os/host_windows.h"

int main() {
  korvane::WindowsHost host;
  host.SetLockWait(std::chrono::milliseconds(200));
  host.SetLineEndWait(std::chrono::milliseconds(200));
  return korvane::KorvaneMain(host);
}
#else
#include "os/host_posix.h"

int main(int argc, char** argv) {
  korvane::PosixHost host(argc, argv);
  host.SetLockWait(std::chrono::milliseconds(200));
  host.SetLineEndWait(std::chrono::milliseconds(200));
  return korvane::KorvaneMain(host);
}
#endif
