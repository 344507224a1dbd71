// Reading a whole file into memory, the same on every host once the host
// has opened it.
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
// read_some. Positions in Korvane's files are 32-bit: a file larger than
// that, or one growing past it while it is read, gives std::nullopt with
// *outcome kNotFound, as a file that cannot be read. A failed read gives
// std::nullopt with kReadFailed; a whole file sets kOk.
std::optional<std::string> ReadWholeThrough(std::int64_t size,
                                            const ReadSomeFunction& read_some,
                                            ReadStatus* outcome);

}  // namespace korvane

#endif  // KORVANE_OS_WHOLE_FILE_H_
