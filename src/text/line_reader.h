// Reads a text file line by line, as written on DOS or on POSIX.
//
// A carriage return, a line feed, or a carriage return followed by a line
// feed ends a line; a Ctrl-Z (26) ends the input, or (CtrlZ::kEndsLine, for
// logs that other programs append to after a DOS end mark) ends the line it
// is in; NUL and every other byte are ordinary characters. A read error of
// the file ends the input too; Failed() then says so. A line longer than the
// reader's keep length is cut there and the rest of it is skipped, so memory
// stays bounded whatever the file holds. The last line needs no line end. Built
// for speed on logs of many megabytes: lines are handed out as views into the
// reader's buffer.
#ifndef KORVANE_TEXT_LINE_READER_H_
#define KORVANE_TEXT_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_file.h"

namespace korvane {

// The DOS end-of-file mark.
inline constexpr char kCtrlZByte = 26;

// Whether c ends a line (or, by the reader's rule, the input): a CR, an LF
// or a Ctrl-Z.
[[nodiscard]] constexpr bool IsLineEnd(char c) {
  return c == '\n' || c == '\r' || c == kCtrlZByte;
}

// The length of bytes without the Ctrl-Z bytes that end them: the end
// marks a DOS program leaves after its text, which the next one to append
// may remove.
[[nodiscard]] constexpr std::size_t WithoutFinalCtrlZ(std::string_view bytes) {
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == kCtrlZByte) {
    --n;
  }
  return n;
}

// What a Ctrl-Z means to a reader.
enum class CtrlZ { kEndsInput, kEndsLine };

// How the last line handed out ended.
enum class LineEnd { kNewline, kCtrlZ, kEndOfInput };

class LineReader {
 public:
  // Bytes read from the file at a time.
  static constexpr std::size_t kDefaultBlockSize = std::size_t{256} * 1024;

  // keep: the most characters of a line that are handed out. block_size
  // (at least 1) is for tests that put line ends on block boundaries.
  LineReader(InputFile& in, std::size_t keep,
             std::size_t block_size = kDefaultBlockSize,
             CtrlZ ctrl_z = CtrlZ::kEndsInput);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Stores the next line, without its line end and cut to the keep length,
  // in *line and returns true; the view stays valid until the next call.
  // Returns false at the end of the input.
  bool Next(std::string_view* line);

  // True when the last line handed out ended with a line end (CR, LF or
  // CR LF) rather than with the end of the input or a Ctrl-Z.
  [[nodiscard]] bool LastLineTerminated() const { return last_terminated_; }
  // The same in more detail: a Ctrl-Z that ended the line (kEndsLine) is
  // told apart from a CR or LF.
  [[nodiscard]] LineEnd LastLineEnd() const { return last_end_; }

  // Byte offsets in the file: where the last line handed out began, and
  // where the next one begins (just after the last line's line end; a CR at
  // the end of a read that an LF may still follow counts without it).
  [[nodiscard]] std::uint64_t LineStartOffset() const { return line_start_; }
  [[nodiscard]] std::uint64_t NextOffset() const { return base_ + begin_; }

  // True when the input ended with a read error rather than at its end.
  [[nodiscard]] bool Failed() const { return in_.Failed(); }

 private:
  // Position of the first line end or Ctrl-Z at or after from in the buffer,
  // or end_ when there is none.
  std::size_t FindLineEnd(std::size_t from);
  // Makes room at the buffer's end (moving or saving the line begun at
  // begin_) and reads once more. Returns false at the end of the input.
  bool Fill();
  // Adds buf_[from, to) to carry_, up to the keep length.
  void Carry(std::size_t from, std::size_t to);
  // The steps of Next. Lets go of the last line (and of an LF that ends
  // it, after a CR at a read's end) and notes where the next begins.
  void BeginLine();
  // Ends the line at the line end or Ctrl-Z at buf_[found]: how it ended,
  // and in *resume where the next line begins. False when a Ctrl-Z that
  // ends the input leaves no line to hand out.
  bool EndLineAt(std::size_t found, std::size_t* resume);
  // Ends the line at the end of the input; false when no line is left.
  bool EndAtEndOfInput();
  // Stores the line begun at begin_ and ended at line_end in *line.
  void HandOut(std::size_t line_end, std::string_view* line);

  InputFile& in_;
  std::size_t keep_;
  bool ctrl_z_ends_input_;
  std::uint64_t base_ = 0;        // file offset of buf_[0]
  std::uint64_t line_start_ = 0;  // file offset of the last line's start
  LineEnd last_end_ = LineEnd::kEndOfInput;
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
};

}  // namespace korvane

#endif  // KORVANE_TEXT_LINE_READER_H_
