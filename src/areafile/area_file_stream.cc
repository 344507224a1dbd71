/*
 * Open hands the file's bytes to the constructor, which checks their size, and then sets the
 * folder; Read copies out what Consume finds. Failures stay in the stream's error state.
 */
#include "areafile/area_file_stream.h"

#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "os/path.h"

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
  AreaFileStream stream(std::move(*bytes));
  // Made absolute first, so that a path given without a directory still yields a folder.
  stream.SetFolder(
      std::string(DirectoryPart(HostAbsolute(path, host.CurrentDirectory()))));
  return stream;
}

AreaFileStream::AreaFileStream(std::string bytes) : bytes_(std::move(bytes)) {
  if (static_cast<std::int64_t>(bytes_.size()) > kMaxStreamSize) {
    bytes_.clear();
    Fail(kOpenFailed);
  }
}

void AreaFileStream::Read(void* buf, std::uint16_t count) {
  const char* at = Consume(count);
  // Even a null buf is fine here, since neither memcpy nor memset is reached.
  if (count == 0) {
    return;
  }
  if (at != nullptr) {
    std::memcpy(buf, at, count);
  } else {
    std::memset(buf, 0, count);
  }
}

}  // namespace korvane
