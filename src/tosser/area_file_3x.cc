// The FArea.Dat scan.
#include "tosser/area_file_3x.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "tosser/area_file.h"
#include "tosser/area_record.h"

namespace korvane {

using area_file_internal::Answer;
using area_file_internal::HeapString;
using area_file_internal::kFixedCap;
using area_file_internal::kFixedFileList;
using area_file_internal::kFixedName;
using area_file_internal::kNoMatch;
using area_file_internal::MatchedLength;
using area_file_internal::RecordBytes;
using area_file_internal::RecordView;
using area_file_internal::TraceNumberLine;
using area_file_internal::WalkFAreaDat;

// Like the 2.x scan, takes the first area whose download path names dir, but the strings lie in
// each area's heap and are found through 16-bit offsets in its fixed part. The walk stops as soon
// as the matcher returns true.
AreaScanResult ScanFAreaDat(AreaFileStream& stream, std::uint16_t record_size,
                            std::string_view dir, Host* trace) {
  // The areas begin right after the 4-byte signature; the size that detection read at byte 4 is
  // the first area's own. Seek leaves a failed stream as it is, so the test below still sees an
  // earlier failure.
  stream.Seek(4);
  if (stream.ErrorState() != AreaFileStream::kGood) {
    AreaScanResult result;
    result.outcome = ScanOutcome::StreamFailed;
    return result;
  }
  const std::uint32_t r = RecordBytes(record_size, kFixedCap);
  if (trace != nullptr) {
    TraceNumberLine(trace, "   Record Size :", r);
  }
  stream.Seek(4);

  std::string_view name;
  std::string_view list;
  std::string_view matched_path;
  std::size_t kept_length = 0;
  const bool found = WalkFAreaDat(
      stream, r, trace,
      [&](const RecordView& fixed, const char* heap, std::uint32_t heap_size,
          std::string_view path) {
        if (path.empty()) {
          return false;
        }
        const std::int64_t kept = MatchedLength(dir, path);
        if (kept == kNoMatch) {
          return false;
        }
        // An offset at or beyond heap_size gives an empty string, and a string without a
        // terminator ends with the heap.
        name = HeapString(heap, heap_size, fixed.U16(kFixedName));
        list = HeapString(heap, heap_size, fixed.U16(kFixedFileList));
        matched_path = path;
        kept_length = static_cast<std::size_t>(kept);
        return true;
      });

  // The name or list may share bytes with the path, and is then cut where the kept path ends. With
  // the path D:\FILES\NEWS\/ at heap offset 1 and 13 characters kept, a name at offset 10 reads
  // NEWS, not NEWS\/.
  AreaScanResult result =
      Answer(found, name, list, matched_path, kept_length, dir);
  if (trace != nullptr) {
    trace->Write(std::string("FindFileList: Found:") +
                 (found ? "TRUE" : "FALSE") + " Returned \"" + result.areaName +
                 "\" (" + result.fileList + ")\n");
  }
  return result;
}

}  // namespace korvane
