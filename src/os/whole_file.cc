#include "os/whole_file.h"

namespace korvane {

namespace {

constexpr std::int64_t kMaxWholeFile = INT32_MAX;

}  // namespace

std::optional<std::string> ReadWholeThrough(std::int64_t size,
                                            const ReadSomeFunction& read_some,
                                            ReadStatus* status) {
  ReadStatus ignored = ReadStatus::kNotFound;
  ReadStatus& outcome = status != nullptr ? *status : ignored;
  outcome = ReadStatus::kNotFound;
  if (size > kMaxWholeFile) {
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size > 0 ? size : 0));
  std::string buf(std::size_t{64} * 1024, '\0');
  for (;;) {
    const std::int64_t got = read_some(buf.data(), buf.size());
    if (got < 0) {
      outcome = ReadStatus::kReadFailed;
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    bytes.append(buf.data(), static_cast<std::size_t>(got));
    if (static_cast<std::int64_t>(bytes.size()) > kMaxWholeFile) {
      return std::nullopt;  // grew past the limit while being read
    }
  }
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
