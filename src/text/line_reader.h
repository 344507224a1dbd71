// Reads a text file line by line, as written on DOS or on POSIX.
//
// A carriage return, a line feed, or a carriage return followed by a line
// feed ends a line; a Ctrl-Z (26) ends the input; NUL and every other byte
// are ordinary characters. A line longer than the reader's keep length is
// cut there and the rest of it is skipped, so memory stays bounded whatever
// the file holds. The last line needs no line end. Built for speed on logs
// of many megabytes: lines are handed out as views into the reader's buffer.
#ifndef KORVANE_TEXT_LINE_READER_H_
#define KORVANE_TEXT_LINE_READER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "os/host.h"

namespace korvane {

class LineReader {
 public:
  // Bytes read from the file at a time.
  static constexpr std::size_t kDefaultBlockSize = std::size_t{256} * 1024;

  // keep: the most characters of a line that are handed out. block_size
  // (at least 1) is for tests that put line ends on block boundaries.
  LineReader(InputFile& in, std::size_t keep,
             std::size_t block_size = kDefaultBlockSize);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Stores the next line, without its line end and cut to the keep length,
  // in *line and returns true; the view stays valid until the next call.
  // Returns false at the end of the input.
  bool Next(std::string_view* line);

  // True when the last line handed out ended with a line end (CR, LF or
  // CR LF) rather than with the end of the input or a Ctrl-Z.
  [[nodiscard]] bool LastLineTerminated() const { return last_terminated_; }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  // Position of the first line end or Ctrl-Z at or after from in the buffer,
  // or end_ when there is none.
  std::size_t FindLineEnd(std::size_t from);
  // Makes room at the buffer's end (moving or saving the line begun at
  // begin_) and reads once more. Returns false at the end of the input.
  bool Fill();
  // Adds buf_[from, to) to carry_, up to the keep length.
  void Carry(std::size_t from, std::size_t to);
  void ForgetPositions() { next_cr_ = next_lf_ = next_sub_ = kUnknown; }

  InputFile& in_;
  std::size_t keep_;
  std::vector<char> buf_;
  std::size_t begin_ = 0;  // start of the unread data in buf_
  std::size_t end_ = 0;    // end of the data in buf_
  // Bytes before this position hold no line end (searched already).
  std::size_t scan_from_ = 0;
  bool eof_ = false;
  bool done_ = false;
  bool skip_lf_ = false;  // the last line ended with CR; skip an LF next
  bool last_terminated_ = false;
  // The kept start of a line that did not fit in the buffer.
  std::string carry_;
  bool carrying_ = false;
  // Cached positions of the next CR, LF and Ctrl-Z (end_ when none, kUnknown
  // when not searched since the buffer last changed shape).
  std::size_t next_cr_ = kUnknown;
  std::size_t next_lf_ = kUnknown;
  std::size_t next_sub_ = kUnknown;
};

}  // namespace korvane

#endif  // KORVANE_TEXT_LINE_READER_H_
