// The Area.Dat scan.
#include "tosser/area_file_2x.h"

#include <cstdint>
#include <string_view>

#include "tosser/area_file.h"
#include "tosser/area_record.h"

namespace korvane {

using area_file_internal::Answer;
using area_file_internal::AreaDatFileList;
using area_file_internal::AreaDatName;
using area_file_internal::kAreaDatRecordCap;
using area_file_internal::kNoMatch;
using area_file_internal::MatchedLength;
using area_file_internal::RecordBytes;
using area_file_internal::RecordView;
using area_file_internal::TraceNumberLine;
using area_file_internal::WalkAreaDat;

// Hands the walk a matcher that stops it at the first download path naming dir, so of two areas
// with the same path the earlier one wins. The matcher only notes views and a length; Answer
// builds the strings once, after the walk.
AreaScanResult ScanAreaDat(AreaFileStream& stream, std::uint16_t record_size,
                           std::string_view dir, Host* trace) {
  const std::uint32_t r = RecordBytes(record_size, kAreaDatRecordCap);
  // Tested before the first trace line, so a stream that an earlier scan left failed gives
  // StreamFailed and an untouched trace.
  if (stream.ErrorState() != AreaFileStream::kGood) {
    AreaScanResult result;
    result.outcome = ScanOutcome::StreamFailed;
    return result;
  }
  // Detection has moved past the header, which is part of the first record, so the walk has to go
  // back to byte 0.
  stream.Seek(0);
  if (trace != nullptr) {
    TraceNumberLine(trace, "   Record Size :", r);
  }

  RecordView matched;
  std::string_view matched_path;
  std::size_t kept_length = 0;
  const bool found = WalkAreaDat(
      stream, r, trace, [&](const RecordView& record, std::string_view path) {
        if (path.empty()) {
          return false;
        }
        // With dir D:\FILES and a stored d:\files\/ the kept length is 8: both ending separators
        // are dropped.
        const std::int64_t kept = MatchedLength(dir, path);
        if (kept == kNoMatch) {
          return false;
        }
        matched = record;
        matched_path = path;
        kept_length = static_cast<std::size_t>(kept);
        return true;
      });

  // Without a match the name is empty and the file list is Files.Bbs under dir.
  AreaScanResult result =
      Answer(found, AreaDatName(matched), AreaDatFileList(matched),
             matched_path, kept_length, dir);
  if (trace != nullptr) {
    trace->Write("FindFileList: Located Area \"" + result.areaName + "\" (" +
                 result.fileList + ")\n");
  }
  return result;
}

}  // namespace korvane
