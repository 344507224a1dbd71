/*
 * Picks the platform's host at compile time and returns KorvaneMain's result as exit code.
 */
#include "driver/run.h"

#if defined(_WIN32)
#include "os/host_windows.h"

int main() {
  korvane::WindowsHost host;
  return korvane::KorvaneMain(host);
}
#else
#include "os/host_posix.h"

int main(int argc, char** argv) {
  korvane::PosixHost host(argc, argv);
  return korvane::KorvaneMain(host);
}
#endif
