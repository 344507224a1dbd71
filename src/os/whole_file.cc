#include "os/whole_file.h"

namespace korvane {

namespace {

constexpr std::int64_t kMaxWholeFile = INT32_MAX;

}  // namespace

std::optional<std::string> ReadWholeThrough(std::int64_t size,
                                            const ReadSomeFunction& read_some,
                                            ReadStatus* outcome) {
  *outcome = ReadStatus::kNotFound;
  if (size > kMaxWholeFile) {
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size > 0 ? size : 0));
  std::string buf(std::size_t{64} * 1024, '\0');
  for (;;) {
    const std::int64_t got = read_some(buf.data(), buf.size());
    if (got < 0) {
      *outcome = ReadStatus::kReadFailed;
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
  *outcome = ReadStatus::kOk;
  return bytes;
}

}  // namespace korvane
