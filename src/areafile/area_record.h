// Internal to the area-file scans and the index: how a record read from
// the stream is examined, the matching rule on a view of the image, the
// scans' trace, and the answer once a walk has ended.
// Only the area file's own sources include this.
#ifndef KORVANE_AREAFILE_AREA_RECORD_H_
#define KORVANE_AREAFILE_AREA_RECORD_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "areafile/area_file.h"
#include "os/host.h"
#include "os/path.h"
#include "text/string_util.h"

namespace korvane::area_file_internal {

inline constexpr std::int64_t kNoMatch = -1;

// A record as read: the first `size` bytes of the image at `data` (nullptr
// when the read failed); every byte at or beyond `size` reads as zero, as in
// a zero-filled buffer that only the read wrote into.
struct RecordView {
  const char* data = nullptr;
  std::uint32_t size = 0;

  [[nodiscard]] unsigned char Byte(std::uint32_t i) const {
    return data != nullptr && i < size ? static_cast<unsigned char>(data[i])
                                       : 0;
  }
  [[nodiscard]] std::uint16_t U16(std::uint32_t i) const {
    return static_cast<std::uint16_t>(Byte(i) | (Byte(i + 1) << 8));
  }
  // The zero-terminated string in the field [offset, offset + width); a
  // field without a terminator ends at the field's end.
  [[nodiscard]] std::string_view Field(std::uint32_t offset,
                                       std::uint32_t width) const {
    if (data == nullptr || offset >= size) {
      return {};
    }
    const std::uint32_t end = std::min(offset + width, size);
    const char* begin = data + offset;
    const void* nul = std::memchr(begin, 0, end - offset);
    return {begin, nul != nullptr ? static_cast<std::size_t>(
                                        static_cast<const char*>(nul) - begin)
                                  : end - offset};
  }
};

// The zero-terminated string `offset` bytes into a heap of `heap_size`
// bytes, cut at the heap's end; empty when there is no heap or the offset
// lies at or beyond it.
inline std::string_view HeapString(const char* heap, std::uint32_t heap_size,
                                   std::uint32_t offset) {
  if (heap == nullptr || offset >= heap_size) {
    return {};
  }
  const char* begin = heap + offset;
  const std::size_t room = heap_size - offset;
  const void* nul = std::memchr(begin, 0, room);
  return {begin, nul != nullptr ? static_cast<std::size_t>(
                                      static_cast<const char*>(nul) - begin)
                                : room};
}

// How long stored is once PathMatchesDir has removed what it removes on a
// match, or kNoMatch. The rule removes trailing separators one at a time and
// compares after each, so stored matches exactly when it is dir (folded)
// followed by nothing but separators. Works on a view: the scans examine the
// image in place.
inline std::int64_t MatchedLength(std::string_view dir,
                                  std::string_view stored) {
  if (stored.size() < dir.size()) {
    return kNoMatch;
  }
  for (std::size_t i = dir.size(); i < stored.size(); ++i) {
    if (!IsPathSeparator(stored[i])) {
      return kNoMatch;
    }
  }
  // From the end: sibling directories share their beginnings.
  for (std::size_t i = dir.size(); i-- > 0;) {
    if (UpperChar(stored[i]) != UpperChar(dir[i])) {
      return kNoMatch;
    }
  }
  return static_cast<std::int64_t>(dir.size());
}

// How much of each record a scan reads: the header's record size, but no
// more than cap.
inline std::uint32_t RecordBytes(std::uint16_t header_size, std::uint32_t cap) {
  return static_cast<std::uint32_t>(MinLong(
      static_cast<std::int32_t>(header_size), static_cast<std::int32_t>(cap)));
}

// True while the scan loop goes on reading: a good stream that is not yet at
// its end.
inline bool MoreToRead(const AreaFileStream& stream) {
  return stream.ErrorState() == AreaFileStream::kGood &&
         stream.Position() < stream.Size();
}

// How a scan begins: false when the stream has already failed (the scan
// then answers StreamFailedScan()); else the stream is moved to the first
// area, at `first`, the record size r is traced, and the scan goes on.
bool BeginScan(AreaFileStream& stream, std::int64_t first, std::uint32_t r,
               Host* trace);

// The answer of a scan over a stream that had failed before it began.
inline AreaScanResult StreamFailedScan() {
  AreaScanResult result;
  result.outcome = ScanOutcome::kStreamFailed;
  return result;
}

// The download path of the area that matched, as stored, and how many of
// its characters PathMatchesDir kept.
struct PathMatch {
  std::string_view path;
  std::size_t kept = 0;
};

// Whether path, the download path of an area, names dir: never an empty one.
// Sets *match when it does.
inline bool MatchesDir(std::string_view dir, std::string_view path,
                       PathMatch* match) {
  if (path.empty()) {
    return false;
  }
  const std::int64_t kept = MatchedLength(dir, path);
  if (kept == kNoMatch) {
    return false;
  }
  match->path = path;
  match->kept = static_cast<std::size_t>(kept);
  return true;
}

// The download path that stored names. Maximus takes a path stored without
// a root (neither rooted nor in DOS form: "files/news/") from its system
// path, the folder its compiler writes the area files into; so such a path
// is expanded from folder, the area file's own (into *storage, which the
// answer then views). Every other path, and every path of a stream with no
// folder, is compared as it stands.
inline std::string_view NamedPath(std::string_view stored,
                                  std::string_view folder,
                                  std::string* storage) {
  if (stored.empty() || folder.empty() || IsPathSeparator(stored[0]) ||
      IsDosFormPath(stored)) {
    return stored;
  }
  *storage = ExpandPath(stored, folder);
  return *storage;
}

// The trace line of a text and a number.
void TraceNumberLine(Host* trace, std::string_view text, std::uint32_t n);

// The progress counter: the number and a carriage return, so that the
// numbers overwrite each other on one screen line.
void TraceCounter(Host* trace, std::uint32_t counter);

// The answer once the walk has ended: the area that matched (name, file
// list, and its download path), or none. The name and the file list are read as
// the shortening left them.
AreaScanResult Answer(bool found, std::string_view name, std::string_view list,
                      const PathMatch& match, std::string_view dir);
// The name of the area that matched, as Answer gives it.
std::string AnsweredName(std::string_view name, const PathMatch& match);

}  // namespace korvane::area_file_internal

#endif  // KORVANE_AREAFILE_AREA_RECORD_H_
