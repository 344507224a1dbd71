// The stream an area file is read through: the whole file held in memory
// and read like a file, with a sticky failure.
//
// Once opening or a read past the end has failed, every later Read delivers
// zeros into its whole destination, Consume hands out nothing, Seek does
// nothing, and Position and Size report -1.
//
// The whole file is read once when it is opened, so that no lookup ever goes
// back to the disk. A file of more than 2^31 - 1 bytes cannot be addressed
// with 32-bit positions and gives a failed stream.
#ifndef KORVANE_AREAFILE_AREA_FILE_STREAM_H_
#define KORVANE_AREAFILE_AREA_FILE_STREAM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "os/host.h"

namespace korvane {

class AreaFileStream {
 public:
  // Why the stream failed, or kGood while it has not. The values are
  // nonzero exactly when the stream has failed, so `ErrorState() != 0`
  // asks whether it has.
  enum Error : std::uint8_t {
    kGood = 0,
    // The file could not be opened, or is too large to be addressed.
    kOpenFailed = 2,
    // A read ran past the end of the file.
    kReadPastEnd = 100,
    // A seek went before the start of the file.
    kBadSeek = 131,
    // A record or area whose reading did not move the stream on (a record
    // size of 0): the file cannot be read to its end.
    kNoProgress = 162,
  };

  // Opens (reads) the file. A file that cannot be opened gives a failed
  // stream.
  // *status (when given) tells a missing file from a failed read.
  static AreaFileStream Open(Host& host, const std::string& path,
                             ReadStatus* status = nullptr);
  // A stream over bytes already in memory.
  explicit AreaFileStream(std::string bytes);

  [[nodiscard]] Error ErrorState() const { return error_state_; }
  // The position of a good stream, or -1.
  [[nodiscard]] std::int64_t Position() const {
    return error_state_ != kGood ? -1 : position_;
  }
  // The size of the file of a good stream, or -1.
  [[nodiscard]] std::int32_t Size() const {
    return error_state_ != kGood ? -1
                                 : static_cast<std::int32_t>(bytes_.size());
  }

  // Moves to an absolute position; a position beyond the end is allowed
  // (the next non-empty read then fails; a skip may land beyond 2^31 - 1).
  // A negative position fails the stream.
  void Seek(std::int64_t position);

  // Reads count bytes and hands out where they lie in the image instead of
  // copying them. Returns nullptr when the stream has failed or fails now
  // (the read runs past the end); the caller then takes the bytes as zeros.
  // A read of 0 bytes never fails a good stream.
  const char* Consume(std::uint32_t count);
  // Consume into a buffer: reads exactly count bytes into buf; on failure
  // buf is all zeros.
  void Read(void* buf, std::uint16_t count);

  // The bytes [offset, offset + count) of the image when they all lie within
  // it, else an empty view. Neither moves nor fails the stream.
  [[nodiscard]] std::string_view Peek(std::int64_t offset,
                                      std::uint32_t count) const;

  // The whole state of the stream (position and failure), so that an index
  // of the file can leave the stream exactly where a scan would have.
  struct State {
    std::int64_t position = 0;
    Error error_state = kGood;
  };
  [[nodiscard]] State GetState() const { return {position_, error_state_}; }
  void SetState(State state) {
    position_ = state.position;
    error_state_ = state.error_state;
  }

  // Ends the reading of a file whose scan would make no progress.
  void FailNoProgress() { Fail(kNoProgress); }

  // The folder the file lies in (host form, ending in its separator), from
  // which a download path stored without a root is taken; empty for a
  // stream over bytes in memory, whose relative paths stay as stored.
  [[nodiscard]] const std::string& Folder() const { return folder_; }
  void SetFolder(std::string folder) { folder_ = std::move(folder); }

 private:
  AreaFileStream() = default;
  void Fail(Error error) { error_state_ = error; }

  std::string bytes_;
  std::string folder_;
  std::int64_t position_ = 0;
  Error error_state_ = kGood;
};

// Defined here: the scans call these once or more for every record.

inline void AreaFileStream::Seek(std::int64_t position) {
  if (error_state_ != kGood) {
    return;
  }
  if (position < 0) {
    Fail(kBadSeek);
    return;
  }
  position_ = position;
}

inline const char* AreaFileStream::Consume(std::uint32_t count) {
  if (error_state_ != kGood) {
    return nullptr;
  }
  if (count == 0) {
    return bytes_.data();
  }
  const auto size = static_cast<std::int64_t>(bytes_.size());
  if (position_ > size || count > size - position_) {
    Fail(kReadPastEnd);
    return nullptr;
  }
  const char* at = bytes_.data() + position_;
  position_ += count;
  return at;
}

inline std::string_view AreaFileStream::Peek(std::int64_t offset,
                                             std::uint32_t count) const {
  const auto size = static_cast<std::int64_t>(bytes_.size());
  if (offset < 0 || offset > size || count > size - offset) {
    return {};
  }
  return {bytes_.data() + offset, count};
}

}  // namespace korvane

#endif  // KORVANE_AREAFILE_AREA_FILE_STREAM_H_
