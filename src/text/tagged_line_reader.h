// Reads, of the lines LineReader would hand out, only those that carry one
// of two given byte pairs at a given column, and skips every other line
// without looking at more than its bytes once.
//
// Built for a log of many megabytes of which only some lines matter: the
// file is read a block at a time, and the bytes are searched sixty-four at
// a time for the pairs and the Ctrl-Z. A line
// is told by the bytes before its pair alone: a pair at column c belongs to
// a line when the byte c + 1 places before it ends a line (or the file
// begins there) and none of the c bytes between does. So line ends are
// looked for only around a pair, and only the lines handed out are measured.
#ifndef KORVANE_TEXT_TAGGED_LINE_READER_H_
#define KORVANE_TEXT_TAGGED_LINE_READER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/input_file.h"
#include "text/line_reader.h"

namespace korvane {

// How the bytes are searched: sixteen at a time with SSE2 instructions, or
// one at a time in plain C++ (for hosts without them). Both give the same
// marks; kSse2 where the compiler offers no SSE2 searches as kPortable.
// (AVX2, thirty-two at a time, was measured no faster on a large log: the
// pass is bound by memory, not by the search.)
enum class ByteSearch { kSse2, kPortable };

// SSE2 where the compiler offers it (every x86-64 host).
[[nodiscard]] ByteSearch BestByteSearch();

// The pairs searched for; a pair of two equal ones is searched once.
struct BytePairs {
  std::array<char, 2> first;
  std::array<char, 2> second;
};

// Bit i (0 to 63) set: p[i], p[i + 1] is one of the pairs, or p[i] is a
// Ctrl-Z and ctrl_z says that it ends the input. Reads p[0, 65).
[[nodiscard]] std::uint64_t PairMarks(const char* p, const BytePairs& pairs,
                                      CtrlZ ctrl_z, ByteSearch search);

// The bytes one group of marks covers.
inline constexpr std::size_t kGroupBytes = 64;

// The marks of the groups at at, at + 64, ... that lie with the byte after
// them before stop, at most max of them, in out[0, n); returns n. Every
// group is worked out, with or without marks, without a branch on what it
// holds: a log whose every line carries a pair has marks in almost every
// group. REQUIRES: at <= stop.
[[nodiscard]] std::size_t MarkGroups(const char* base, std::size_t at,
                                     std::size_t stop, const BytePairs& pairs,
                                     CtrlZ ctrl_z, ByteSearch search,
                                     std::uint64_t* out, std::size_t max);

// The first i >= from at which s[i], s[i + 1] is one of the pairs, or npos:
// a search for two short words at once, sixteen places at a time.
[[nodiscard]] std::size_t FindPair(std::string_view s, std::size_t from,
                                   const BytePairs& pairs,
                                   ByteSearch search = BestByteSearch());

// Of the groups at p, p + 64, ... (groups of them), in one sweep: bit i of
// ends[n] set where p[64 n + i] is a CR, LF or Ctrl-Z, and of pair_marks[n]
// where p[64 n + i], p[64 n + i + 1] is one of the pairs. Reads
// p[0, 64 groups + 1).
void EndAndPairMarks(const char* p, std::size_t groups, const BytePairs& pairs,
                     ByteSearch search, std::uint64_t* ends,
                     std::uint64_t* pair_marks);

// Bit i (0 to 15) set: p[i] ends a line or the input (CR, LF, Ctrl-Z).
// Reads p[0, 16).
[[nodiscard]] unsigned EndMarks(const char* p, ByteSearch search);

class TaggedLineReader {
 public:
  // The largest column the reader can test (the bytes before a pair are
  // tested in two groups of sixteen).
  static constexpr std::size_t kMaxColumn = 30;

  // keep: the most characters of a line that are handed out, and ctrl_z:
  // what a Ctrl-Z means, as for LineReader. column: where the pairs stand
  // (0-based). A pair holding a CR, LF or Ctrl-Z can stand in no line and
  // is not searched for (with neither pair, no line is handed out, yet the
  // file is read through).
  // REQUIRES: column <= kMaxColumn, keep >= column + 2, block_size >= 1.
  TaggedLineReader(InputFile& in, std::size_t keep, std::size_t column,
                   BytePairs pairs, CtrlZ ctrl_z,
                   ByteSearch search = BestByteSearch(),
                   std::size_t block_size = kDefaultBlockSize);
  static constexpr std::size_t kDefaultBlockSize = std::size_t{256} * 1024;
  TaggedLineReader(const TaggedLineReader&) = delete;
  TaggedLineReader& operator=(const TaggedLineReader&) = delete;

  // Stores the next line that holds one of the pairs at the column, without
  // its line end and cut to the keep length, in *line and returns true; the
  // view stays valid until the next call. Returns false at the end of the
  // input (at the end of the file, at a read error, or with
  // CtrlZ::kEndsInput at its first Ctrl-Z).
  bool Next(std::string_view* line);

  // True when the input ended with a read error rather than at its end.
  [[nodiscard]] bool Failed() const { return in_.Failed(); }

  // Once Next has returned false, with CtrlZ::kEndsLine: the bytes read
  // (LineReader's NextOffset() at the end), and where the last line that
  // is not empty or ended with a CR or LF began, or just after its line
  // end when it had a CR or LF (0 without such a line). That is where a
  // LineReader that set this for each line it handed out would have left
  // it: the only lines after it are empty lines ended by a Ctrl-Z.
  [[nodiscard]] std::uint64_t Size() const { return Offset(end_); }
  [[nodiscard]] std::uint64_t ResumeOffset() const { return after_text_end_; }

 private:
  // Bytes kept before the next position to search, so that the bytes
  // before a pair can always be tested; at the start of the file they are
  // line ends.
  static constexpr std::size_t kContext = 32;

  // Makes the bytes of the next group of marks available. False once the
  // input is exhausted.
  bool MoreBytes();
  // Reads once more, keeping the bytes still to be searched.
  void ReadMore();
  // The file offset of base_[i].
  [[nodiscard]] std::uint64_t Offset(std::size_t i) const {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(i) + offset_);
  }
  // Takes note of the line ends among base_[from, to), which are let go of
  // (bytes before the file's start left out): see ResumeOffset.
  void Retire(std::size_t from, std::size_t to);
  // True when the pair at pos stands at the column of a line.
  [[nodiscard]] bool StartsLine(std::size_t pos) const;
  // The first line end at or after from, or limit when there is none
  // before it.
  [[nodiscard]] std::size_t FindEnd(std::size_t from, std::size_t limit) const;

  InputFile& in_;
  std::size_t keep_;
  std::size_t column_;
  BytePairs pairs_;
  CtrlZ ctrl_z_;
  ByteSearch search_;
  bool searching_;  // some pair can stand in a line at all

  std::vector<char> buf_;  // the bytes read
  std::size_t block_size_;
  const char* base_ = nullptr;  // the bytes searched: buf_
  std::size_t scan_ = 0;        // the next position to search
  std::size_t end_ = 0;         // the bytes available end here
  bool final_ = false;          // no bytes come after end_
  bool done_ = false;
  std::size_t group_ = 0;    // the position of bit 0 of marks_
  std::uint64_t marks_ = 0;  // the marks of the group not yet looked at
  // The marks of groups worked out ahead (MarkGroups): batch_[k] is that
  // of the group at batch_base_ + 64 k, and bit k of batch_live_ is set
  // while it holds marks not yet looked at; scan_ is already past them.
  // They are worked out only as far as the bytes at hand reach, so no read
  // moves the bytes before their marks are looked at.
  static constexpr std::size_t kBatchGroups = 64;
  std::array<std::uint64_t, kBatchGroups> batch_{};
  std::size_t batch_base_ = 0;
  std::uint64_t batch_live_ = 0;
  std::int64_t offset_ = 0;  // the file offset of base_[0]
  std::size_t retired_ = 0;  // base_[0, retired_) was noted by Retire
  // Of the bytes retired: the offset just after the last line end (CR, LF
  // or Ctrl-Z), and that at or before the last byte that is not a Ctrl-Z.
  std::uint64_t after_end_ = 0;
  std::uint64_t after_text_end_ = 0;
};

}  // namespace korvane

#endif  // KORVANE_TEXT_TAGGED_LINE_READER_H_
