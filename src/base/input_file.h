// A file read from its start to its end: what hosts open and readers of
// lines and records consume.
#ifndef KORVANE_BASE_INPUT_FILE_H_
#define KORVANE_BASE_INPUT_FILE_H_

#include <cstddef>

namespace korvane {

// How a ReadRange ended.
enum class RangeRead {
  kRead,
  kFailed,    // a read error
  kCutShort,  // the file no longer holds the bytes: it was cut meanwhile
};

// A file read from its start to its end.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  virtual ~InputFile() = default;

  // Reads up to n bytes into buf. Returns the number read; 0 at the end of
  // the file, and 0 once a read has failed (Failed() then tells the two
  // apart).
  virtual std::size_t Read(char* buf, std::size_t n) = 0;

  // For a reader on several threads: the size the file has now, when its
  // bytes can be read in ranges (ReadRange) from any thread at once; a
  // Read after it continues after them (with what was added since). 0
  // where they cannot (the default; a pipe, a file of the /proc kind, an
  // empty file): the file is then read with Read alone. Called before any
  // Read.
  virtual std::size_t RangeSize() { return 0; }
  // Copies the bytes [begin, end) of the file into out; several threads may
  // call it at once, for any ranges. REQUIRES: RangeSize() returned a size
  // of at least end, begin <= end.
  virtual RangeRead ReadRange(std::size_t begin, std::size_t end, char* out) {
    static_cast<void>(begin);
    static_cast<void>(end);
    static_cast<void>(out);
    return RangeRead::kFailed;
  }

  // True once a read has failed with an I/O error: what was read so far is
  // not the whole file.
  [[nodiscard]] virtual bool Failed() const { return false; }
};

}  // namespace korvane

#endif  // KORVANE_BASE_INPUT_FILE_H_
