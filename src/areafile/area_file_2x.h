// Internal to the area-file scans and the index: Area.Dat (Maximus 2.x), a
// run of fixed-size records, and the walk over them that the scan, the
// index and the list of area names share.
// Only the area file's own sources include this.
#ifndef KORVANE_AREAFILE_AREA_FILE_2X_H_
#define KORVANE_AREAFILE_AREA_FILE_2X_H_

#include <cstdint>
#include <string_view>

#include "areafile/area_file_stream.h"
#include "areafile/area_record.h"
#include "os/host.h"

namespace korvane::area_file_internal {

// At most this much of a record is examined; the fields within it.
inline constexpr std::uint32_t kAreaDatRecordCap = 1120;
inline constexpr std::uint32_t kAreaDatName = 8;
inline constexpr std::uint32_t kAreaDatNameWidth = 40;
inline constexpr std::uint32_t kAreaDatPath = 398;
inline constexpr std::uint32_t kAreaDatFileList = 638;
inline constexpr std::uint32_t kAreaDatPathWidth = 80;

// The records in file order, read exactly as the scan reads them (r bytes
// of each), each handed to visit once it is read (with the stream as the
// scan leaves it after that record), until visit reports a match or the
// scan would stop. Returns whether visit reported a match.
//
// visit(const RecordView& record, std::string_view path).
template <typename Visit>
bool WalkAreaDat(AreaFileStream& stream, std::uint32_t r, Host* trace,
                 Visit&& visit) {
  for (std::uint32_t counter = 0; MoreToRead(stream); ++counter) {
    if (trace != nullptr) {
      TraceCounter(trace, counter);
    }
    const std::int64_t before = stream.Position();
    // The record is examined where it lies in the image: no copy per record.
    const RecordView record{stream.Consume(r), r};
    const std::uint16_t length = record.U16(4);
    // Read and discard the rest of the record: a skip past the end fails
    // the stream, but the record just read is still examined.
    stream.Consume(static_cast<std::uint16_t>(length - r));
    if (visit(record, record.Field(kAreaDatPath, kAreaDatPathWidth))) {
      return true;
    }
    // A record that does not move the stream on (a record size of 0) would
    // be read forever: the file counts as damaged.
    if (stream.ErrorState() == AreaFileStream::kGood &&
        stream.Position() == before) {
      stream.FailNoProgress();
      break;
    }
  }
  return false;
}

inline std::string_view AreaDatName(const RecordView& record) {
  return record.Field(kAreaDatName, kAreaDatNameWidth);
}

inline std::string_view AreaDatFileList(const RecordView& record) {
  return record.Field(kAreaDatFileList, kAreaDatPathWidth);
}

// Every record of the file from the first, read as the scan reads them:
// visit(std::string_view name, std::string_view file_list,
// std::string_view path) for each. A failed stream has none.
template <typename Visit>
void WalkEveryAreaDatRecord(AreaFileStream& stream, std::uint16_t record_size,
                            Visit&& visit) {
  stream.Seek(0);
  WalkAreaDat(stream, RecordBytes(record_size, kAreaDatRecordCap), nullptr,
              [&](const RecordView& record, std::string_view path) {
                visit(AreaDatName(record), AreaDatFileList(record), path);
                return false;
              });
}

}  // namespace korvane::area_file_internal

#endif  // KORVANE_AREAFILE_AREA_FILE_2X_H_
