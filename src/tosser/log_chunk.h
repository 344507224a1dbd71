// The chunks of a tosser log that the parallel pass reads on its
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
#include "text/line_reader.h"
#include "text/tagged_line_reader.h"
#include "tosser/log_columns.h"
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

// Where the chunk of log's first size bytes (as RangeSize() gave them) that
// begins at begin (a line start) and is to be about chunk bytes ends: just
// after the first line end from begin + chunk - 1 on (*last false) or,
// where there is none, just after the last one before it (*last true: the
// last line start of those bytes, where their tail begins). Reads a few
// kilobytes at a time around that place. REQUIRES: chunk >= 1.
RangeRead FindChunkEnd(InputFile& log, std::size_t size, std::size_t begin,
                       std::size_t chunk, std::size_t* end, bool* last);

// True when bytes hold a byte that is not a Ctrl-Z: a line ended by a CR or
// LF, or one that is not empty, and so a place to resume from.
[[nodiscard]] bool HoldsText(std::string_view bytes);

// What follows the chunks: the log from a line start on, as a file of its
// own; the bytes up to the log's RangeSize() read as ranges, those added
// after it by Read.
class TailInput final : public InputFile {
 public:
  TailInput(InputFile& in, std::size_t size, std::size_t from)
      : in_(in), size_(size), pos_(from) {}

  std::size_t Read(char* buf, std::size_t n) override;
  [[nodiscard]] bool Failed() const override {
    return status_ != RangeRead::kRead || in_.Failed();
  }
  // kCutShort when the log no longer held the bytes of its size.
  [[nodiscard]] RangeRead Status() const { return status_; }

  // Whether the bytes of the tail hold a place to resume from (see
  // HoldsText). REQUIRES: read through without a failure.
  [[nodiscard]] bool HeldText() const { return read_text_; }

 private:
  InputFile& in_;
  std::size_t size_;
  std::size_t pos_;
  RangeRead status_ = RangeRead::kRead;
  bool read_text_ = false;
};

// Reads, of the lines LineReader (CtrlZ::kEndsLine, the same block size)
// would hand out of an htick log, only those in which DecideLogLine may
// find anything: those that hold " M" or " P" from their third character
// on (where " Moved " and " Put " are looked for), begin with a '-' (a
// header) or hold "KVR" at the tag column (Korvane's entry), and a line
// too long for the buffer. Every other line is passed over: the bytes are
// marked a block at a time, line ends and those pairs in one sweep, and a
// line is told by its marks and two bytes. It reads the input exactly as
// LineReader would, so a read error ends it at the same place.
class HtickLineReader {
 public:
  // keep: the most characters of a line that are handed out.
  // REQUIRES: keep >= 1, block >= 1.
  HtickLineReader(InputFile& in, std::size_t keep, std::size_t block);
  HtickLineReader(const HtickLineReader&) = delete;
  HtickLineReader& operator=(const HtickLineReader&) = delete;

  // Stores the next such line, without its line end and cut to the keep
  // length, in *line and returns true; the view stays valid until the next
  // call. Returns false at the end of the input or at a read error.
  bool Next(std::string_view* line);

  [[nodiscard]] bool Failed() const { return in_.Failed(); }
  // Once Next has returned false: the bytes read, and where the last line
  // that is not empty or ended with a CR or LF began, or just after its
  // line end when it had a CR or LF (0 without such a line): see
  // TaggedLineReader's Size() and ResumeOffset().
  [[nodiscard]] std::uint64_t Size() const { return size_; }
  [[nodiscard]] std::uint64_t ResumeOffset() const { return resume_; }

 private:
  // As LineReader's: makes room (moving or keeping aside the line begun at
  // pos_) and reads once more; marks the new bytes. False at the end of the
  // input.
  bool Fill();
  // Marks the groups from the one holding buf_[from] to the end of the
  // bytes held.
  void Mark(std::size_t from);
  // The first mark of marks at or after from, or end_ when there is none
  // before it.
  [[nodiscard]] std::size_t NextMark(const std::vector<std::uint64_t>& marks,
                                     std::size_t from) const;
  // Whether the line buf_[start, end) is one to hand out.
  [[nodiscard]] bool Wanted(std::size_t start, std::size_t end);
  // Adds buf_[from, to) to carry_, up to the keep length.
  void Carry(std::size_t from, std::size_t to);

  InputFile& in_;
  std::size_t keep_;
  std::size_t block_;
  std::vector<char> buf_;  // block_ bytes and room for the sweep past them
  std::vector<std::uint64_t> ends_;  // the marks of buf_, 64 bytes each
  std::vector<std::uint64_t> pairs_;
  std::size_t pos_ = 0;  // where the next line starts in buf_
  std::size_t end_ = 0;  // end of the bytes held
  // No pair mark lies in [line start + 2, next_pair_) of the line looked at
  // last.
  std::size_t next_pair_ = 0;
  std::uint64_t base_ = 0;  // file offset of buf_[0]
  bool eof_ = false;
  bool done_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t resume_ = 0;
  // The kept start of a line that did not fit in the buffer, and where
  // that line began.
  std::string carry_;
  bool carrying_ = false;
  std::uint64_t carry_start_ = 0;
};

// What ReadLogLines found over the whole of its input.
struct LogLinesEnd {
  int tosser_lines = 0;  // lines whose decision says they are the tosser's
  bool failed = false;   // a read error ended the input
  // As TaggedLineReader's Size() and ResumeOffset(), within the input.
  std::uint64_t size = 0;
  std::uint64_t resume = 0;
};

// The one loop over a log's lines, whichever reader reads them: reads the
// lines of in (block bytes at a time) that the log's form may take, decides
// each (DecideLogLine), counts the tosser's, and calls take with each
// decision that is not LogLineKind::kOther. A TICK-style log's lines are
// told by their tag columns (pairs, see ScanLog), so that only the lines
// with the tosser's tag or Korvane's own are read at all; htick's lines
// carry no tag columns: only those that HtickLineReader finds may hold
// something are decided.
template <typename Take>
LogLinesEnd ReadLogLines(InputFile& in, const LogRules& rules,
                         const BytePairs& pairs, std::size_t block,
                         Take&& take) {
  LogLinesEnd end;
  // Counted here, not in the caller's memory, which the compiler would
  // write back for every line.
  int tosser_lines = 0;
  const auto decide = [&](std::string_view line) {
    const LogLineDecision decision = DecideLogLine(line, rules);
    if (decision.tosser_line) {
      ++tosser_lines;
    }
    if (decision.kind != LogLineKind::kOther) {
      take(decision);
    }
  };
  const auto read = [&](auto& reader) {
    std::string_view line;
    while (reader.Next(&line)) {
      decide(line);
    }
    end.failed = reader.Failed();
    end.size = reader.Size();
    end.resume = reader.ResumeOffset();
  };
  if (rules.htick) {
    HtickLineReader reader(in, rules.line_capacity, block);
    read(reader);
  } else {
    TaggedLineReader reader(in, rules.line_capacity, kTagColumn, pairs,
                            CtrlZ::kEndsLine, BestByteSearch(), block);
    read(reader);
  }
  end.tosser_lines = tosser_lines;
  return end;
}

// One event for the caller's take: a decision that is not kOther, its texts
// kept in the chunk's own buffer.
struct LogEvent {
  const ResolvedArea* resolved = nullptr;  // see ThreadAnswer
  std::uint32_t at = 0;      // the texts' offset in ChunkEvents::text
  std::uint16_t first = 0;   // date, or directory: its length
  std::uint16_t second = 0;  // time, or file name: its length
  LogLineKind kind = LogLineKind::kOther;
  bool tosser_line = false;
  char separator = '\\';
};

struct ChunkEvents {
  std::size_t begin = 0;  // the chunk's bytes in the log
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

// Reads the lines of the chunk [begin, end) of log (see
// InputFile::ReadRange) with ReadLogLines, a block at a time into a buffer
// small enough to stay in the processor's cache, into out's events, as a
// reader of the whole log would decide them. With a lookup, the accepted
// files are looked up there where it can; one that it finds an area for
// keeps no text.
RangeRead ScanChunk(InputFile& log, std::size_t begin, std::size_t end,
                    const LogRules& rules, const BytePairs& pairs,
                    ChunkEvents* out, const LookupSource* lookup = nullptr);

// Bytes read at a time by ScanChunk.
inline constexpr std::size_t kCopyBlock = std::size_t{64} * 1024;

}  // namespace korvane::log_chunk

#endif  // KORVANE_TOSSER_LOG_CHUNK_H_
