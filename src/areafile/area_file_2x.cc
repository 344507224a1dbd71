// The Area.Dat scan.
#include "areafile/area_file_2x.h"

#include <cstdint>
#include <string_view>

#include "areafile/area_file.h"
#include "areafile/area_record.h"

namespace korvane {

using area_file_internal::Answer;
using area_file_internal::AreaDatFileList;
using area_file_internal::AreaDatName;
using area_file_internal::BeginScan;
using area_file_internal::kAreaDatRecordCap;
using area_file_internal::MatchesDir;
using area_file_internal::NamedPath;
using area_file_internal::PathMatch;
using area_file_internal::RecordBytes;
using area_file_internal::RecordView;
using area_file_internal::StreamFailedScan;
using area_file_internal::WalkAreaDat;

// Takes the first record in file order whose download path matches dir, so of two areas with the
// same path the earlier one answers. A walk that breaks off in damaged data gives not found and
// leaves the stream failed.
AreaScanResult ScanAreaDat(AreaFileStream& stream, std::uint16_t record_size,
                           std::string_view dir, Host* trace) {
  const std::uint32_t r = RecordBytes(record_size, kAreaDatRecordCap);
  if (!BeginScan(stream, 0, r, trace)) {
    return StreamFailedScan();
  }

  RecordView matched;
  PathMatch match;
  std::string expanded;
  const bool found = WalkAreaDat(
      stream, r, trace, [&](const RecordView& record, std::string_view path) {
        if (!MatchesDir(dir, NamedPath(path, stream.Folder(), &expanded),
                        &match)) {
          return false;
        }
        // Keeps only a view: the bytes lie in the stream's image, so the name and file list can be
        // read after the walk.
        matched = record;
        return true;
      });

  AreaScanResult result =
      Answer(found, AreaDatName(matched), AreaDatFileList(matched), match, dir);
  // A miss is traced too, with an empty name and the fallback list, such as D:\NONE\Files.Bbs.
  if (trace != nullptr) {
    trace->Write("FindFileList: Located Area \"" + result.area_name + "\" (" +
                 result.file_list + ")\n");
  }
  return result;
}

}  // namespace korvane
