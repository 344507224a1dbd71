// The FArea.Dat scan.
#include "areafile/area_file_3x.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "areafile/area_file.h"
#include "areafile/area_record.h"

namespace korvane {

using area_file_internal::Answer;
using area_file_internal::BeginScan;
using area_file_internal::HeapString;
using area_file_internal::kFixedCap;
using area_file_internal::kFixedFileList;
using area_file_internal::kFixedName;
using area_file_internal::MatchesDir;
using area_file_internal::NamedPath;
using area_file_internal::PathMatch;
using area_file_internal::RecordBytes;
using area_file_internal::RecordView;
using area_file_internal::StreamFailedScan;
using area_file_internal::WalkFAreaDat;

// Tests the areas in file order and stops at the first whose download path names dir, leaving the
// stream just after that area.
AreaScanResult ScanFAreaDat(AreaFileStream& stream, std::uint16_t record_size,
                            std::string_view dir, Host* trace) {
  // A 100-byte fixed record gives r = 64, and the walk seeks over the other 36 bytes.
  const std::uint32_t r = RecordBytes(record_size, kFixedCap);
  if (!BeginScan(stream, 4, r, trace)) {
    return StreamFailedScan();
  }

  // These outlive the walk because Answer needs them after it; a path completed with the stream's
  // folder lies in expanded, not in the image.
  std::string_view name;
  std::string_view list;
  PathMatch match;
  std::string expanded;
  const bool found = WalkFAreaDat(
      stream, r, trace,
      [&](const RecordView& fixed, const char* heap, std::uint32_t heap_size,
          std::string_view path) {
        if (!MatchesDir(dir, NamedPath(path, stream.Folder(), &expanded),
                        &match)) {
          return false;
        }
        name = HeapString(heap, heap_size, fixed.U16(kFixedName));
        list = HeapString(heap, heap_size, fixed.U16(kFixedFileList));
        return true;
      });

  // match goes along because name or list may share heap bytes with the path: a name that starts
  // at NEWS inside D:\FILES\NEWS\/ is answered as NEWS when dir is D:\FILES\NEWS.
  AreaScanResult result = Answer(found, name, list, match, dir);
  if (trace != nullptr) {
    trace->Write(std::string("FindFileList: Found:") +
                 (found ? "TRUE" : "FALSE") + " Returned \"" +
                 result.area_name + "\" (" + result.file_list + ")\n");
  }
  return result;
}

}  // namespace korvane
