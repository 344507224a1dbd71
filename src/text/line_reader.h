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
#include <string_view>
#include <vector>

#include "os/host.h"

namespace korvane {

class LineReader {
 public:
  // keep: the most characters of a line that are handed out.
  LineReader(InputFile& in, std::size_t keep);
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
  bool Fill();

  InputFile& in_;
  std::size_t keep_;
  std::vector<char> buf_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool done_ = false;
  bool skip_lf_ = false;
  bool last_terminated_ = false;
  std::vector<char> long_line_;
};

}  // namespace korvane

#endif  // KORVANE_TEXT_LINE_READER_H_
