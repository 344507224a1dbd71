/*
 * Both readers loop over a caller's callback, which may return fewer bytes than asked, until it
 * reports 0 or an error. The whole-file reader takes the told size as a hint and reads on past it,
 * while the range reader stops at n bytes. Neither hands back partial bytes after an error.
 */
#include "os/whole_file.h"

#include <array>

namespace korvane {

namespace {

constexpr std::int64_t kMaxWholeFile = INT32_MAX;

}  // namespace

std::optional<std::string> ReadWholeThrough(std::int64_t size,
                                            const ReadSomeFunction& read_some,
                                            ReadStatus* status) {
  ReadStatus ignored = ReadStatus::kNotFound;
  ReadStatus& outcome = status != nullptr ? *status : ignored;
  // Both refusals over the limit below return with this value.
  outcome = ReadStatus::kNotFound;
  if (size > kMaxWholeFile) {
    return std::nullopt;
  }
  // Read straight into place; past the size told, should the file have
  // grown meanwhile, a small block at a time.
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::array<char, 4096> more{};
  std::size_t done = 0;
  for (;;) {
    // Once the told size is filled, even an unchanged file takes one more read, into more, to see
    // its end.
    const bool in_place = done < bytes.size();
    const std::int64_t got =
        in_place ? read_some(bytes.data() + done, bytes.size() - done)
                 : read_some(more.data(), more.size());
    if (got < 0) {
      outcome = ReadStatus::kReadFailed;
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    if (!in_place) {
      bytes.append(more.data(), static_cast<std::size_t>(got));
    }
    done += static_cast<std::size_t>(got);
    if (static_cast<std::int64_t>(done) > kMaxWholeFile) {
      return std::nullopt;  // grew past the limit while being read
    }
  }
  // Drops the unfilled zeros when the file ended early: told 100, read 10, leaves 10.
  bytes.resize(done);
  outcome = ReadStatus::kOk;
  return bytes;
}

bool ReadRangeThrough(std::int64_t offset, std::size_t n, std::string* out,
                      const ReadAtFunction& read_at) {
  out->clear();
  if (offset < 0) {
    return false;
  }
  out->resize(n);
  std::size_t done = 0;
  while (done < n) {
    // With offset 2, n 7 and three bytes a read, the reads start at 2, 5 and 8.
    const std::int64_t got = read_at(out->data() + done, n - done,
                                     static_cast<std::uint64_t>(offset) + done);
    if (got < 0) {
      out->clear();
      return false;
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  out->resize(done);
  return true;
}

}  // namespace korvane
