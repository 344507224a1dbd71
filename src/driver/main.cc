#include "driver/run.h"
#include "os/host_posix.h"

int main(int argc, char** argv) {
  korvane::PosixHost host(argc, argv);
  return korvane::KorvaneMain(host);
}
