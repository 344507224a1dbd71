// Reading a file into memory, the whole of it or a range, the same on
// every host once the host has opened it.
#ifndef KORVANE_OS_WHOLE_FILE_H_
#define KORVANE_OS_WHOLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "os/host.h"

namespace korvane {

// Reads up to n bytes into buf: the count read, 0 at the end of the file,
// -1 on a read error.
using ReadSomeFunction = std::function<std::int64_t(char* buf, std::size_t n)>;

// The whole of an opened file that is size bytes long now, read through
// read_some; *status (when given) tells how it went. Positions in Korvane's
// files are 32-bit: a file larger than that, or one growing past it while
// it is read, gives std::nullopt with kNotFound, as a file that cannot be
// read. A failed read gives std::nullopt with kReadFailed; a whole file
// kOk.
std::optional<std::string> ReadWholeThrough(std::int64_t size,
                                            const ReadSomeFunction& read_some,
                                            ReadStatus* status);

// Reads up to n bytes at offset at into buf: the count read, 0 at the end
// of the file, -1 on a read error.
using ReadAtFunction =
    std::function<std::int64_t(char* buf, std::size_t n, std::uint64_t at)>;

// AppendFile::ReadAt through read_at: up to n bytes at offset into *out,
// fewer at the end of the file. False (and *out empty) on a read error or a
// negative offset.
bool ReadRangeThrough(std::int64_t offset, std::size_t n, std::string* out,
                      const ReadAtFunction& read_at);

// Sets *status, when given, to kNotFound: what a whole-file read tells
// before the file is open.
inline void SetNotFound(ReadStatus* status) {
  if (status != nullptr) {
    *status = ReadStatus::kNotFound;
  }
}

}  // namespace korvane

#endif  // KORVANE_OS_WHOLE_FILE_H_
