#include "driver/run.h"

#include <new>
#include <string>

#include "driver/fatal_error.h"

namespace korvane {

int Run(Host& host) {
  host.Write("Korvane V1.2\n");
  return 0;
}

int KorvaneMain(Host& host) {
  int code = 0;
  try {
    return Run(host);
  } catch (const FatalError& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    code = kHeapExhausted;
  }
  host.Write("Runtime error " + std::to_string(code) + "\n");
  return code;
}

}  // namespace korvane
