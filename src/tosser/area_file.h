// Maximus area files: the stream they are read through, version detection,
// the matching rule shared by both scans, and the two scans.
//
// Area.Dat (Maximus 2.x) is a run of fixed-size records; FArea.Dat
// (Maximus 3.x) a run of variable-length areas. Both are written by other
// programs and may be damaged: every read is bounds-checked and every scan
// ends.
#ifndef KORVANE_TOSSER_AREA_FILE_H_
#define KORVANE_TOSSER_AREA_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/host.h"

namespace korvane {

// The area file, held in memory and read like a file, with a sticky failure:
// once opening or a read past the end has failed, every later Read delivers
// zeros into its whole destination, Seek does nothing, and Position and Size
// report -1.
//
// The whole file is read once when it is opened, so that no lookup ever goes
// back to the disk. A file of more than 2^31 - 1 bytes cannot be addressed
// with 32-bit positions and gives a failed stream.
class AreaFileStream {
 public:
  // Opens (reads) the file. A file that cannot be opened gives a failed
  // stream.
  // *status (when given) tells a missing file from a failed read.
  static AreaFileStream Open(Host& host, const std::string& path,
                             ReadStatus* status = nullptr);
  // A stream over bytes already in memory.
  explicit AreaFileStream(std::string bytes);

  [[nodiscard]] int ErrorState() const { return error_state_; }
  // Moves to an absolute position; a position beyond the end is allowed (the
  // next non-empty read then fails). A negative position fails the stream.
  void Seek(std::int32_t position);
  // Reads exactly count bytes into buf; on failure buf is all zeros.
  void Read(void* buf, std::uint16_t count);
  [[nodiscard]] std::int32_t Position() const;
  [[nodiscard]] std::int32_t Size() const;

  // What the scans use to walk the in-memory image without copying it.
  //
  // Consume reads count bytes like Read but hands out where they lie in the
  // image instead of copying them. Returns nullptr when the stream has failed
  // or fails now (the read runs past the end); the caller then takes the
  // bytes as zeros. A read of 0 bytes never fails a good stream.
  const char* Consume(std::uint32_t count);
  // Like Seek, with a 64-bit position (a skip may land beyond 2^31 - 1).
  void SeekFar(std::int64_t position);
  // The position of a good stream, or -1.
  [[nodiscard]] std::int64_t FarPosition() const {
    return error_state_ != 0 ? -1 : position_;
  }
  // The bytes [offset, offset + count) of the image when they all lie within
  // it, else an empty view. Neither moves nor fails the stream.
  [[nodiscard]] std::string_view Peek(std::int64_t offset,
                                      std::uint32_t count) const;

  // The whole state of the stream (position and failure), so that an index
  // of the file can leave the stream exactly where a scan would have.
  struct State {
    std::int64_t position = 0;
    int error_state = 0;
  };
  [[nodiscard]] State GetState() const { return {position_, error_state_}; }
  void SetState(State state) {
    position_ = state.position;
    error_state_ = state.error_state;
  }

 private:
  AreaFileStream() = default;
  void Fail(int code) { error_state_ = code; }

  std::string bytes_;
  std::int64_t position_ = 0;
  int error_state_ = 0;
};

struct MaximusVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

enum class ScanOutcome { StreamFailed, NotFound, Found };

struct AreaScanResult {
  ScanOutcome outcome = ScanOutcome::NotFound;
  std::string areaName;  // at most kAreaNameCapacity characters
  std::string fileList;
};

// Area names are kept whole: a cut name would name an area that does not
// exist. A 2.x name is bounded by its 40-byte field anyway.
inline constexpr std::size_t kAreaNameCapacity = 255;

// Reads the header, sets *version by the signature (any other signature
// leaves it), returns the header's record size.
std::uint16_t DetectAreaFileVersion(AreaFileStream& stream,
                                    MaximusVersion* version);

// True when stored_path names dir (a to z folded). Removes trailing
// separators from *stored_path one at a time, comparing after each.
bool PathMatchesDir(std::string_view dir, std::string* stored_path);

// The scans. trace: where the trace lines go, nullptr for none.
AreaScanResult ScanAreaDat(AreaFileStream& stream, std::uint16_t record_size,
                           std::string_view dir, Host* trace);
AreaScanResult ScanFAreaDat(AreaFileStream& stream, std::uint16_t record_size,
                            std::string_view dir, Host* trace);

// The names of every area of the file, in file order, read as the scans
// read the areas (the version chosen as FindFileList chooses it, *version
// set by the signature as DetectAreaFileVersion sets it). The names are
// whole and refer to the stream's image.
std::vector<std::string_view> AreaNames(AreaFileStream& stream,
                                        MaximusVersion* version);

// What a scan would answer for any directory, worked out by walking the file
// once: every area with a download path in file order, filed under its path
// without the separators that end it (folded), and where the walk stops when
// nothing matches (the end, a read past the end, a record that does not
// move on). An answer from the index (outcome, name, file list, and the
// stream's state afterwards) is exactly that of the scan without a trace.
// It holds no more text than the file does.
//
// The index refers to the stream's image: it is valid only while that
// stream lives and has not been replaced.
class AreaFileIndex {
 public:
  // Walks a good stream (REQUIRES: ErrorState() == 0) as ScanFAreaDat
  // (three_x) or ScanAreaDat would, and leaves it where the walk ended.
  AreaFileIndex(AreaFileStream& stream, bool three_x,
                std::uint16_t record_size);

  // The scan's answer for dir (upper-cased, a to z), starting from a good
  // stream; puts the stream into the state the scan would leave.
  AreaScanResult Lookup(AreaFileStream& stream, const std::string& dir) const;

  // Puts the stream into the state a scan leaves when no area matches.
  void LeaveAtEnd(AreaFileStream& stream) const { stream.SetState(end_); }

  [[nodiscard]] bool three_x() const { return three_x_; }
  [[nodiscard]] std::uint16_t record_size() const { return record_size_; }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  struct Area {
    std::string_view name;  // uncut
    std::string_view file_list;
    std::string_view path;        // not empty
    std::size_t core_length = 0;  // of path without its ending separators
    AreaFileStream::State after;  // the stream once the area is read
    std::uint32_t next = kNone;   // the next area filed under the same key
  };
  struct Chain {
    std::uint32_t first;
    std::uint32_t last;
  };

  bool three_x_;
  std::uint16_t record_size_;
  std::vector<Area> areas_;
  std::unordered_map<std::string, Chain> chains_;
  AreaFileStream::State end_;
};

}  // namespace korvane

#endif  // KORVANE_TOSSER_AREA_FILE_H_
