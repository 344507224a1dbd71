/*
 * Serves a file image in memory through bounds-checked reads. Consume is the one place here that
 * tests a read against the end and advances the position; Read copies what it hands out, or writes
 * zeros when it gets nullptr. Seek and Consume return early once an error code is set, so the
 * first failure is the one kept.
 */
#include "tosser/area_file_stream.h"

#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace korvane {

namespace {

constexpr std::int64_t kMaxStreamSize =
    std::numeric_limits<std::int32_t>::max();

}  // namespace

AreaFileStream AreaFileStream::Open(Host& host, const std::string& path,
                                    ReadStatus* status) {
  std::optional<std::string> bytes = host.ReadWholeFile(path, status);
  if (!bytes) {
    AreaFileStream failed;
    failed.Fail(kOpenFailed);
    return failed;
  }
  return AreaFileStream(std::move(*bytes));
}

AreaFileStream::AreaFileStream(std::string bytes) : bytes_(std::move(bytes)) {
  if (static_cast<std::int64_t>(bytes_.size()) > kMaxStreamSize) {
    bytes_.clear();
    Fail(kOpenFailed);
  }
}

std::int32_t AreaFileStream::Size() const {
  return error_state_ != kGood ? -1 : static_cast<std::int32_t>(bytes_.size());
}

void AreaFileStream::Seek(std::int64_t position) {
  if (error_state_ != kGood) {
    return;
  }
  if (position < 0) {
    Fail(kBadSeek);
    return;
  }
  position_ = position;
}

const char* AreaFileStream::Consume(std::uint32_t count) {
  if (error_state_ != kGood) {
    return nullptr;
  }
  // Succeeds even when the position lies beyond the end; the pointer then only says that nothing
  // failed.
  if (count == 0) {
    return bytes_.data();
  }
  const auto size = static_cast<std::int64_t>(bytes_.size());
  // The first test keeps size - position_ from going negative after a far seek. With 6 bytes,
  // position 4 and count 4, only 2 are left and the read fails.
  if (position_ > size || count > size - position_) {
    Fail(kReadPastEnd);
    return nullptr;
  }
  const char* at = bytes_.data() + position_;
  position_ += count;
  return at;
}

void AreaFileStream::Read(void* buf, std::uint16_t count) {
  const char* at = Consume(count);
  // buf may be null for an empty read, and memcpy must not be given a null pointer.
  if (count == 0) {
    return;
  }
  if (at != nullptr) {
    std::memcpy(buf, at, count);
  } else {
    std::memset(buf, 0, count);
  }
}

std::string_view AreaFileStream::Peek(std::int64_t offset,
                                      std::uint32_t count) const {
  // Does not look at error_state_, so the image can still be viewed after a read has failed.
  const auto size = static_cast<std::int64_t>(bytes_.size());
  if (offset < 0 || offset > size || count > size - offset) {
    return {};
  }
  return {bytes_.data() + offset, count};
}

}  // namespace korvane
