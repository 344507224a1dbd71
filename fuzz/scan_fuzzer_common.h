// What both scan targets check: the scan ends, stays inside the image, and
// gives exactly the answer, the stream state and the trace of the plain
// step-by-step scan of reference_scan.h, twice over one stream (the second
// scan meets whatever failure the first one left).
#ifndef KORVANE_FUZZ_SCAN_FUZZER_COMMON_H_
#define KORVANE_FUZZ_SCAN_FUZZER_COMMON_H_

#include <cstdlib>
#include <string>

#include "areafile/area_file.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/reference_scan.h"

namespace korvane {

inline void Check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

inline void CheckShape(const AreaScanResult& r) {
  Check(r.area_name.size() <= kAreaNameCapacity);
  if (r.outcome == ScanOutcome::kStreamFailed) {
    Check(r.file_list.empty() && r.area_name.empty());
  } else {
    Check(!r.file_list.empty());
  }
  if (r.outcome == ScanOutcome::kNotFound) {
    Check(r.area_name.empty());
  }
}

inline void FuzzScan(bool three_x, const std::uint8_t* data, std::size_t size) {
  const FuzzInput in = SplitFuzzInput(data, size);
  AreaFileStream fast(in.image);
  AreaFileStream plain(in.image);
  MaximusVersion version;
  const std::uint16_t fast_size = DetectAreaFileVersion(fast, &version);
  const std::uint16_t plain_size = DetectAreaFileVersion(plain, &version);
  Check(fast_size == plain_size);
  AreaScanResult first;
  for (int round = 0; round < 2; ++round) {
    SinkHost fast_trace(/*keep=*/true);
    SinkHost plain_trace(/*keep=*/true);
    const AreaScanResult a =
        three_x ? ScanFAreaDat(fast, fast_size, in.dir, &fast_trace)
                : ScanAreaDat(fast, fast_size, in.dir, &fast_trace);
    const AreaScanResult b =
        three_x
            ? reference::ScanFAreaDat(plain, in.image, plain_size, in.dir,
                                      &plain_trace)
            : reference::ScanAreaDat(plain, plain_size, in.dir, &plain_trace);
    CheckShape(a);
    Check(a.outcome == b.outcome);
    Check(a.area_name == b.area_name);
    Check(a.file_list == b.file_list);
    Check(fast_trace.kept == plain_trace.kept);
    Check((fast.ErrorState() != 0) == (plain.ErrorState() != 0));
    Check(fast.Position() == plain.Position());
    if (round == 0) {
      first = a;
    }
  }
  // Without a trace the answer is the same.
  AreaFileStream quiet(in.image);
  const std::uint16_t quiet_size = DetectAreaFileVersion(quiet, &version);
  const AreaScanResult q =
      three_x ? ScanFAreaDat(quiet, quiet_size, in.dir, nullptr)
              : ScanAreaDat(quiet, quiet_size, in.dir, nullptr);
  Check(q.outcome == first.outcome && q.area_name == first.area_name &&
        q.file_list == first.file_list);

  // An index of the file answers an upper-cased directory as the scan does
  // and leaves the stream in the scan's state; so for a directory that no
  // area is likely to claim.
  std::string upper = in.dir;
  for (char& c : upper) {
    c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  AreaFileStream walked(in.image);
  const std::uint16_t walked_size = DetectAreaFileVersion(walked, &version);
  if (walked.ErrorState() != 0) {
    return;  // no index is built for a stream that has failed
  }
  const AreaFileIndex index(walked, three_x, walked_size);
  for (const std::string& dir : {upper, std::string("D:\\NONE")}) {
    AreaFileStream scanned(in.image);
    AreaFileStream indexed(in.image);
    DetectAreaFileVersion(scanned, &version);
    DetectAreaFileVersion(indexed, &version);
    const AreaScanResult s =
        three_x ? ScanFAreaDat(scanned, walked_size, dir, nullptr)
                : ScanAreaDat(scanned, walked_size, dir, nullptr);
    const AreaScanResult x = index.Lookup(indexed, dir);
    Check(x.outcome == s.outcome && x.area_name == s.area_name &&
          x.file_list == s.file_list);
    Check(indexed.ErrorState() == scanned.ErrorState());
    Check(indexed.Position() == scanned.Position());
  }
}

}  // namespace korvane

#endif  // KORVANE_FUZZ_SCAN_FUZZER_COMMON_H_
