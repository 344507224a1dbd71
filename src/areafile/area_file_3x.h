// Internal to the area-file scans and the index: FArea.Dat (Maximus 3.x), a
// run of variable-length areas (a fixed record, override entries of 8 or 12
// bytes, a heap of strings), and the walk over them that the scan, the
// index and the list of area names share.
// Only the area file's own sources include this.
#ifndef KORVANE_AREAFILE_AREA_FILE_3X_H_
#define KORVANE_AREAFILE_AREA_FILE_3X_H_

#include <cstdint>
#include <string_view>

#include "areafile/area_file_stream.h"
#include "areafile/area_record.h"
#include "os/host.h"

namespace korvane::area_file_internal {

// At most this much of a fixed record is read; its fields.
inline constexpr std::uint32_t kFixedCap = 64;
inline constexpr std::uint32_t kFixedLength = 0;
inline constexpr std::uint32_t kFixedEntries = 2;
inline constexpr std::uint32_t kFixedHeapSize = 4;
inline constexpr std::uint32_t kFixedName = 10;
inline constexpr std::uint32_t kFixedPath = 12;
inline constexpr std::uint32_t kFixedFileList = 16;
// The full length of the area before, which tells 8-byte from 12-byte
// override entries.
inline constexpr std::uint32_t kFixedPriorLength = 28;

// Whether the area that starts at `start`, whose fixed record ends at
// `fixed_end`, with n entries of entry_size bytes and a heap of k bytes,
// chains: the area after it records this length as the length of the area
// before it, or this area ends exactly at the end of the file.
inline bool Chains(const AreaFileStream& stream, std::int64_t start,
                   std::int64_t fixed_end, std::uint32_t n,
                   std::uint32_t entry_size, std::uint32_t k) {
  const std::int64_t length =
      (fixed_end - start) + static_cast<std::int64_t>(n) * entry_size + k;
  const std::int64_t next = start + length;
  if (next == stream.Size()) {
    return true;
  }
  const std::string_view prior = stream.Peek(next + kFixedPriorLength, 4);
  if (prior.size() != 4) {
    return false;
  }
  const auto byte = [&](int i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(prior[i]));
  };
  const auto recorded = static_cast<std::int32_t>(
      byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24));
  return recorded == length;
}

// Override entries are 8 bytes in files written on DOS and OS/2 and 12 bytes
// in files written by the Linux build; the chain of area lengths tells which.
// The stream stands at the end of the fixed record, of which fixed_read
// bytes were read.
inline std::uint32_t EntrySize(const AreaFileStream& stream, std::int64_t start,
                               std::uint32_t fixed_read, std::uint32_t n,
                               std::uint32_t k) {
  if (n == 0 || fixed_read < kFixedPriorLength + 4 ||
      stream.ErrorState() != AreaFileStream::kGood) {
    return 8;
  }
  const std::int64_t fixed_end = stream.Position();
  if (Chains(stream, start, fixed_end, n, 8, k)) {
    return 8;
  }
  if (Chains(stream, start, fixed_end, n, 12, k)) {
    return 12;
  }
  return 8;
}

// The areas in file order, read exactly as the scan reads them (r bytes of
// each fixed record), each handed to visit once it is read (with the stream
// as the scan leaves it after that area), until visit reports a match or
// the scan would stop. Returns whether visit reported a match.
//
// visit(const RecordView& fixed, const char* heap, std::uint32_t heap_size,
// std::string_view path).
template <typename Visit>
bool WalkFAreaDat(AreaFileStream& stream, std::uint32_t r, Host* trace,
                  Visit&& visit) {
  for (std::uint32_t counter = 0; MoreToRead(stream); ++counter) {
    if (trace != nullptr) {
      TraceCounter(trace, counter);
    }
    const std::int64_t start = stream.Position();
    // The fixed record, the entries and the heap are examined where they
    // lie in the image: no storage is obtained per area.
    const RecordView fixed{stream.Consume(r), r};
    const std::uint16_t length = fixed.U16(kFixedLength);
    const std::uint16_t entries = fixed.U16(kFixedEntries);
    const std::uint32_t heap_size = fixed.U16(kFixedHeapSize);
    // Skip the rest of the fixed record. A seek, not a read: it never fails
    // the stream, even when it lands beyond the end.
    if (stream.ErrorState() == AreaFileStream::kGood) {
      stream.Seek(stream.Position() + static_cast<std::uint16_t>(length - r));
    }
    const std::uint32_t entry_size =
        EntrySize(stream, start, r, entries, heap_size);
    stream.Consume(entries * entry_size);
    const char* heap = heap_size != 0 ? stream.Consume(heap_size) : nullptr;
    if (visit(fixed, heap, heap_size,
              HeapString(heap, heap_size, fixed.U16(kFixedPath)))) {
      return true;
    }
    // An area that does not move the stream on (a record size of 0) would
    // be read forever: the file counts as damaged.
    if (stream.ErrorState() == AreaFileStream::kGood &&
        stream.Position() == start) {
      stream.FailNoProgress();
      break;
    }
  }
  return false;
}

// Every area of the file from the first, read as the scan reads them:
// visit(std::string_view name, std::string_view file_list,
// std::string_view path) for each. A failed stream has none.
template <typename Visit>
void WalkEveryFAreaDatArea(AreaFileStream& stream, std::uint16_t record_size,
                           Visit&& visit) {
  stream.Seek(4);
  WalkFAreaDat(stream, RecordBytes(record_size, kFixedCap), nullptr,
               [&](const RecordView& fixed, const char* heap,
                   std::uint32_t heap_size, std::string_view path) {
                 visit(HeapString(heap, heap_size, fixed.U16(kFixedName)),
                       HeapString(heap, heap_size, fixed.U16(kFixedFileList)),
                       path);
                 return false;
               });
}

}  // namespace korvane::area_file_internal

#endif  // KORVANE_AREAFILE_AREA_FILE_3X_H_
