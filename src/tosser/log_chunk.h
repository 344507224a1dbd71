// The chunks of a mapped tosser log that the parallel pass reads on its
// threads: where a chunk may be cut, a chunk or the log's tail read as a
// file of its own, and the events a chunk's lines give. Internal to the
// parallel pass and its tests.
#ifndef KORVANE_TOSSER_LOG_CHUNK_H_
#define KORVANE_TOSSER_LOG_CHUNK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_file.h"
#include "text/tagged_line_reader.h"
#include "tosser/log_line.h"
#include "tosser/thread_area_lookup.h"

namespace korvane::log_chunk {

// Just after the first line end (CR, LF or Ctrl-Z) in bytes[from, limit),
// or npos when there is none: a line starts there.
[[nodiscard]] std::size_t CutAfter(std::string_view bytes, std::size_t from,
                                   std::size_t limit);

// Just after the last line end in bytes[from, limit), or from when there is
// none.
[[nodiscard]] std::size_t LastCut(std::string_view bytes, std::size_t from,
                                  std::size_t limit);

// Where the chunk of log's mapping that begins at begin (a line start) and
// is to be about size bytes ends: just after the first line end from
// begin + size - 1 on (*last false) or, where there is none, just after the
// last one before it (*last true: the mapping's last line start, where its
// tail begins). Makes ready only the bytes it looks at, or, where the log
// copies its ranges, copies them a few kilobytes at a time instead. False
// on a read error. REQUIRES: map is log's mapping; size >= 1.
bool FindChunkEnd(InputFile& log, std::string_view map, std::size_t begin,
                  std::size_t size, std::size_t* end, bool* last);

// True when bytes hold a byte that is not a Ctrl-Z: a line ended by a CR or
// LF, or one that is not empty, and so a place to resume from.
[[nodiscard]] bool HoldsText(std::string_view bytes);

// A chunk of the mapping, read as a mapped file of its own (it was made
// ready before it is handed to a reader).
class ChunkInput final : public InputFile {
 public:
  explicit ChunkInput(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buf, std::size_t n) override {
    static_cast<void>(buf);
    static_cast<void>(n);
    return 0;
  }
  std::string_view Map() override { return bytes_; }

 private:
  std::string_view bytes_;
};

// What follows the chunks: the mapping from a line start on, and what is
// read after it, as a file of its own. After chunks (by_ranges), its
// mapping is made ready as theirs was.
class TailInput final : public InputFile {
 public:
  TailInput(InputFile& in, std::string_view map, std::size_t from,
            bool by_ranges)
      : in_(in), map_(map), from_(from), by_ranges_(by_ranges) {}

  std::size_t Read(char* buf, std::size_t n) override;
  std::string_view Map() override { return map_.substr(from_); }
  bool PrepareMapped(std::size_t done, std::size_t end) override;
  [[nodiscard]] bool Failed() const override { return in_.Failed(); }

  // Whether the bytes of the tail hold a place to resume from (see
  // HoldsText). REQUIRES: read through without a failure.
  [[nodiscard]] bool HeldText() const {
    return read_text_ || HoldsText(map_.substr(from_));
  }

 private:
  InputFile& in_;
  std::string_view map_;
  std::size_t from_;
  bool by_ranges_;
  std::size_t ready_ = 0;
  bool read_text_ = false;
};

// One event for the caller's take: a decision that is not kOther, its texts
// kept in the chunk's own buffer.
struct LogEvent {
  const ResolvedArea* resolved = nullptr;  // see LogLineDecision
  std::uint32_t at = 0;  // the texts' offset in ChunkEvents::text
  std::uint32_t resolved_id = 0;
  std::uint16_t first = 0;   // date, or directory: its length
  std::uint16_t second = 0;  // time, or file name: its length
  LogLineKind kind = LogLineKind::kOther;
  bool tosser_line = false;
  char separator = '\\';
};

struct ChunkEvents {
  std::size_t begin = 0;  // the chunk's bytes in the mapping
  std::size_t end = 0;
  std::vector<LogEvent> events;
  std::string text;
  int tosser_lines = 0;
  bool holds_text = false;
  std::uint64_t resume = 0;  // ResumeOffset() within the chunk
};

// Where a reader finds its lookup (ThreadAreaLookup) when a chunk holds an
// accepted file: asked at most once a chunk, at the first; nullptr for
// none.
using LookupSource = std::function<ThreadAreaLookup*()>;

// Reads the tagged lines of a chunk (made ready before) and decides each
// into out's events, as a reader of the whole log would decide them. With a
// lookup, the accepted files are looked up there where it can; one that it
// finds an area for keeps no text.
void ScanChunk(std::string_view bytes, const LogRules& rules,
               const BytePairs& pairs, ChunkEvents* out,
               const LookupSource* lookup = nullptr);

// The same for the chunk [begin, end) of a log that copies its ranges
// (InputFile::CopiesRanges), copied a block at a time into a buffer small
// enough to stay in the processor's cache. False on a read error.
bool ScanCopiedChunk(InputFile& log, std::size_t begin, std::size_t end,
                     const LogRules& rules, const BytePairs& pairs,
                     ChunkEvents* out, const LookupSource* lookup = nullptr);

// Bytes copied at a time by ScanCopiedChunk.
inline constexpr std::size_t kCopyBlock = std::size_t{64} * 1024;

}  // namespace korvane::log_chunk

#endif  // KORVANE_TOSSER_LOG_CHUNK_H_
