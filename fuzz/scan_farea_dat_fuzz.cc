// ScanFAreaDat on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/scan_fuzzer_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // True picks ScanFAreaDat and its plain reference; a mismatch aborts inside, so returning means
  // they agreed.
  korvane::FuzzScan(/*three_x=*/true, data, size);
  return 0;
}
