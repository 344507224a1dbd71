// A file read from its start to its end: what hosts open and readers of
// lines and records consume.
#ifndef KORVANE_BASE_INPUT_FILE_H_
#define KORVANE_BASE_INPUT_FILE_H_

#include <cstddef>
#include <string_view>

namespace korvane {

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

  // For a reader that looks at the bytes where they lie instead of copying
  // them: maps the file, as long as it is now, into memory and returns its
  // bytes; a Read after it continues after them (with what was added since).
  // Called before any Read. An empty view when the file cannot be mapped (a
  // pipe, a file of the /proc kind, an empty file, a file too large for
  // the address space): it is then read with Read alone.
  virtual std::string_view Map() { return {}; }
  // Makes the first end bytes of the mapping safe to read (a read error is
  // reported here, not by a signal when the byte is touched) and lets go of
  // the memory of the first done bytes, which are not read again. Returns
  // false on a read error: the bytes from the first window not yet made
  // ready on count as lost. REQUIRES: Map() returned the bytes.
  virtual bool PrepareMapped(std::size_t done, std::size_t end) {
    static_cast<void>(done);
    static_cast<void>(end);
    return true;
  }

  // For a reader on several threads: whether the mapping can be made ready
  // by PrepareMappedRange and let go of by ReleaseMapped (below). Where it
  // cannot (the default), the file is read on one thread.
  [[nodiscard]] virtual bool PreparesRanges() const { return false; }
  // Makes the bytes [begin, end) of the mapping safe to read, as
  // PrepareMapped does for its first bytes; several threads may call it at
  // once, for any ranges in any order. Returns false on a read error.
  // REQUIRES: Map() returned the bytes, PreparesRanges().
  virtual bool PrepareMappedRange(std::size_t begin, std::size_t end) {
    static_cast<void>(begin);
    static_cast<void>(end);
    return false;
  }
  // Lets go of the memory of the first done bytes of the mapping, which are
  // not read again; one thread at a time. REQUIRES: as above.
  virtual void ReleaseMapped(std::size_t done) { static_cast<void>(done); }

  // For a reader on several threads that would rather copy the bytes of
  // the mapping than touch them where they lie (so that the mapping's
  // memory is never taken up, and the threads do not meet in the kernel's
  // bookkeeping of it): whether CopyMappedRange can.
  [[nodiscard]] virtual bool CopiesRanges() const { return false; }
  // Copies the bytes [begin, end) of the mapping, read from the file as
  // they stand in it (as the mapping shows them), into out; several threads
  // may call it at once, for any ranges. Returns false on a read error, and
  // when the file no longer holds them. REQUIRES: Map() returned the bytes,
  // CopiesRanges(), begin <= end <= the mapping's size.
  virtual bool CopyMappedRange(std::size_t begin, std::size_t end, char* out) {
    static_cast<void>(begin);
    static_cast<void>(end);
    static_cast<void>(out);
    return false;
  }

  // True once a read has failed with an I/O error: what was read so far is
  // not the whole file.
  [[nodiscard]] virtual bool Failed() const { return false; }
};

}  // namespace korvane

#endif  // KORVANE_BASE_INPUT_FILE_H_
