// Reads, of the lines LineReader would hand out, only those that carry one
// of two given byte pairs at a given column, and skips every other line
// without looking at more than its bytes once.
//
// Built for a log of many megabytes of which only some lines matter: the
// file is mapped where the host can map it (and read otherwise), and the
// bytes are searched sixteen at a time for the pairs and the Ctrl-Z. A line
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

#include "os/host.h"

namespace korvane {

// How the bytes are searched: sixteen at a time with SSE2 instructions, or
// one at a time in plain C++ (for hosts without them). Both give the same
// marks.
enum class ByteSearch { kSse2, kPortable };

// SSE2 where the compiler offers it (every x86-64 host).
[[nodiscard]] ByteSearch BestByteSearch();

// The pairs searched for; a pair of two equal ones is searched once.
struct BytePairs {
  std::array<char, 2> first;
  std::array<char, 2> second;
};

// Bit i (0 to 63) set: p[i], p[i + 1] is one of the pairs, or p[i] is a
// Ctrl-Z. Reads p[0, 65).
[[nodiscard]] std::uint64_t PairMarks(const char* p, const BytePairs& pairs,
                                      ByteSearch search);

// The bytes one group of marks covers.
inline constexpr std::size_t kGroupBytes = 64;

// The marks of the first group, of those at *at, *at + 64, ... that lie
// with the byte after them before stop, that holds any; *at is set to that
// group. 0 when none does; *at is then the first group not searched.
[[nodiscard]] std::uint64_t FindMarks(const char* base, std::size_t* at,
                                      std::size_t stop, const BytePairs& pairs,
                                      ByteSearch search);

// Bit i (0 to 15) set: p[i] ends a line or the input (CR, LF, Ctrl-Z).
// Reads p[0, 16).
[[nodiscard]] unsigned EndMarks(const char* p, ByteSearch search);

class TaggedLineReader {
 public:
  // The largest column the reader can test (the bytes before a pair are
  // tested in two groups of sixteen).
  static constexpr std::size_t kMaxColumn = 30;

  // keep: the most characters of a line that are handed out, as for
  // LineReader. column: where the pairs stand (0-based). A pair holding a
  // CR, LF or Ctrl-Z can stand in no line and is not searched for.
  // REQUIRES: column <= kMaxColumn, keep >= column + 2, block_size >= 1.
  TaggedLineReader(InputFile& in, std::size_t keep, std::size_t column,
                   BytePairs pairs, ByteSearch search = BestByteSearch(),
                   std::size_t block_size = std::size_t{256} * 1024);
  TaggedLineReader(const TaggedLineReader&) = delete;
  TaggedLineReader& operator=(const TaggedLineReader&) = delete;

  // Stores the next line that holds one of the pairs at the column, without
  // its line end and cut to the keep length, in *line and returns true; the
  // view stays valid until the next call. Returns false at the end of the
  // input (at the end of the file or at its first Ctrl-Z).
  bool Next(std::string_view* line);

 private:
  // Bytes kept before the next position to search, so that the bytes
  // before a pair can always be tested; at the start of the file they are
  // line ends.
  static constexpr std::size_t kContext = 32;
  // How far ahead of the search a mapped file is made ready to read.
  static constexpr std::size_t kWindow = std::size_t{4} * 1024 * 1024;

  // Makes the bytes of the next group of marks available. False once the
  // input is exhausted.
  bool MoreBytes();
  // Switches from the mapping (exhausted) to reading, or reads once more.
  void ReadMore();
  // True when the pair at pos stands at the column of a line.
  [[nodiscard]] bool StartsLine(std::size_t pos) const;
  // The first line end at or after from, or limit when there is none
  // before it.
  [[nodiscard]] std::size_t FindEnd(std::size_t from, std::size_t limit) const;

  InputFile& in_;
  std::size_t keep_;
  std::size_t column_;
  BytePairs pairs_;
  ByteSearch search_;
  bool searching_;  // some pair can stand in a line at all

  std::string_view map_;        // the mapped file; empty when it is read
  bool mapped_ = false;         // base_ is the mapping
  std::vector<char> buf_;       // the bytes read, when not mapped
  std::size_t block_size_;
  const char* base_ = nullptr;  // the bytes searched: map_ or buf_
  std::size_t scan_ = 0;        // the next position to search
  std::size_t end_ = 0;         // the bytes available end here
  bool final_ = false;          // no bytes come after end_
  bool done_ = false;
  std::size_t group_ = 0;       // the position of bit 0 of marks_
  std::uint64_t marks_ = 0;     // the marks of the group not yet looked at
};

}  // namespace korvane

#endif  // KORVANE_TEXT_TAGGED_LINE_READER_H_
