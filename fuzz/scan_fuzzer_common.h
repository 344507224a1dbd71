// What both scan targets check: the scan ends, stays inside the image, and
// gives an answer of the documented shape, twice over one stream (the second
// scan meets whatever failure the first one left).
#ifndef KORVANE_FUZZ_SCAN_FUZZER_COMMON_H_
#define KORVANE_FUZZ_SCAN_FUZZER_COMMON_H_

#include <cstdlib>

#include "fuzz/fuzz_host.h"
#include "tosser/area_file.h"

namespace korvane {

using ScanFunction = AreaScanResult (*)(AreaFileStream&, std::uint16_t,
                                        std::string_view, Host*);

inline void CheckAnswer(const AreaScanResult& r) {
  if (r.areaName.size() > kAreaNameCapacity) {
    std::abort();
  }
  if (r.outcome == ScanOutcome::StreamFailed &&
      (!r.fileList.empty() || !r.areaName.empty())) {
    std::abort();
  }
  if (r.outcome == ScanOutcome::NotFound && !r.areaName.empty()) {
    std::abort();
  }
  if (r.outcome != ScanOutcome::StreamFailed && r.fileList.empty()) {
    std::abort();
  }
}

inline void FuzzScan(ScanFunction scan, const std::uint8_t* data,
                     std::size_t size) {
  FuzzInput in = SplitFuzzInput(data, size);
  SinkHost trace;
  AreaFileStream stream(std::move(in.image));
  MaximusVersion version;
  const std::uint16_t record_size = DetectAreaFileVersion(stream, &version);
  CheckAnswer(scan(stream, record_size, in.dir, &trace));
  CheckAnswer(scan(stream, record_size, in.dir, nullptr));
}

}  // namespace korvane

#endif  // KORVANE_FUZZ_SCAN_FUZZER_COMMON_H_
