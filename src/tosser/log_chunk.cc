/*
 * Cuts a tosser log into chunks that end at line ends and turns the lines of a chunk into compact
 * events. FindChunkEnd gives a range that ScanChunk can read as a file of its own, with ScanInput
 * storing each decision of ReadLogLines and resolving directories on the way. HtickLineReader
 * splits raw input into lines by bit marks, passes on just the lines that may matter and tracks
 * the offset to resume from. TailInput reads a fixed range by offset first, then continues with
 * the sequential read. Both range inputs show a failed read as an end of input, so their status
 * has to be checked afterwards.
 */
#include "tosser/log_chunk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/line_reader.h"
#include "tosser/log_columns.h"

namespace korvane::log_chunk {

// The result counts from the start of bytes, not from the search start: a line end at offset 2
// gives 3. Without one in [from, limit) it is npos.
std::size_t CutAfter(std::string_view bytes, std::size_t from,
                     std::size_t limit) {
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(from);
  const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(limit);
  const auto found = std::find_if(begin, end, IsLineEnd);
  return found == end ? std::string_view::npos
                      : static_cast<std::size_t>(found - bytes.begin()) + 1;
}

// Walks back from limit to just past the last line end. A result equal to from means that the
// range holds none.
std::size_t LastCut(std::string_view bytes, std::size_t from,
                    std::size_t limit) {
  while (limit > from && !IsLineEnd(bytes[limit - 1])) {
    --limit;
  }
  return limit;
}

// chunk must be at least 1, or the target falls before begin. When a read fails, *end and *last
// are left untouched.
RangeRead FindChunkEnd(InputFile& log, std::size_t size, std::size_t begin,
                       std::size_t chunk, std::size_t* end, bool* last) {
  constexpr std::size_t kLook = 4096;
  std::array<char, kLook> look{};
  // The search starts on the chunk's last byte, so a line end there gives the exact size: begin 0
  // and chunk 100 look from offset 99, and a line end at 99 makes the end 100.
  const std::size_t target = begin + chunk - 1;
  for (std::size_t from = target; from < size;) {
    const std::size_t to = std::min(size, from + kLook);
    if (const RangeRead r = log.ReadRange(from, to, look.data());
        r != RangeRead::kRead) {
      return r;
    }
    const std::size_t cut = CutAfter({look.data(), to - from}, 0, to - from);
    if (cut != std::string_view::npos) {
      *end = from + cut;
      *last = false;
      return RangeRead::kRead;
    }
    from = to;
  }
  // No line end from the target on: the last one lies before it.
  for (std::size_t to = std::min(size, target); to > begin;) {
    // Windows go backward and stop at begin: with begin 0 and to 5000, the first covers 904 to
    // 5000 and the next 0 to 904.
    const std::size_t from = to - std::min(to - begin, kLook);
    if (const RangeRead r = log.ReadRange(from, to, look.data());
        r != RangeRead::kRead) {
      return r;
    }
    const std::size_t cut = LastCut({look.data(), to - from}, 0, to - from);
    if (cut > 0) {
      *end = from + cut;
      *last = true;
      return RangeRead::kRead;
    }
    to = from;
  }
  *end = begin;
  *last = true;
  return RangeRead::kRead;
}

// Empty input and input made up of Ctrl-Z bytes alone count as holding no text.
bool HoldsText(std::string_view bytes) {
  return bytes.find_first_not_of(kCtrlZByte) != std::string_view::npos;
}

// One call never mixes the two sources: a request that crosses size_ is cut short there, and the
// next call goes to in_.
std::size_t TailInput::Read(char* buf, std::size_t n) {
  std::size_t got = 0;
  if (pos_ < size_) {
    const std::size_t want = std::min(n, size_ - pos_);
    // A failed range read is final: later calls return 0 without trying again or moving on to in_.
    if (status_ != RangeRead::kRead) {
      return 0;
    }
    status_ = in_.ReadRange(pos_, pos_ + want, buf);
    if (status_ != RangeRead::kRead) {
      return 0;
    }
    pos_ += want;
    got = want;
  } else {
    got = in_.Read(buf, n);
  }
  read_text_ = read_text_ || HoldsText(std::string_view(buf, got));
  return got;
}

namespace {

// Where htick's keywords may begin (" Moved ", " Put "), and from which
// character of a line on they are looked for.
constexpr BytePairs kHtickKeywordStarts{{' ', 'M'}, {' ', 'P'}};
constexpr std::size_t kKeywordSearchStart = 2;

std::size_t GroupsFor(std::size_t bytes) {
  return (bytes + kGroupBytes - 1) / kGroupBytes;
}

}  // namespace

// The buffer is rounded up to whole groups because marks are made a group at a time. The extra
// byte lets the last byte of the last group form a pair.
HtickLineReader::HtickLineReader(InputFile& in, std::size_t keep,
                                 std::size_t block)
    : in_(in),
      keep_(keep),
      block_(std::max<std::size_t>(block, 1)),
      buf_(GroupsFor(block_) * kGroupBytes + 1),
      ends_(GroupsFor(block_)),
      pairs_(GroupsFor(block_)) {}

// Marking restarts at the beginning of the group that holds from, since a group's marks are
// written as one word.
void HtickLineReader::Mark(std::size_t from) {
  const std::size_t first = from / kGroupBytes;
  const std::size_t groups = GroupsFor(end_);
  EndAndPairMarks(buf_.data() + first * kGroupBytes, groups - first,
                  kHtickKeywordStarts, BestByteSearch(), ends_.data() + first,
                  pairs_.data() + first);
  // The bytes past end_ are left from earlier reads.
  if (const std::size_t used = end_ % kGroupBytes; used != 0) {
    // With 3 bytes used in the last group, keep is binary 111 and the marks of the stale bytes are
    // dropped.
    const std::uint64_t keep = (std::uint64_t{1} << used) - 1;
    ends_[groups - 1] &= keep;
    pairs_[groups - 1] &= keep;
  }
}

// Gives the first marked position at or after from, or end_ when none is left. The shift clears
// the marks below from in its own group.
std::size_t HtickLineReader::NextMark(const std::vector<std::uint64_t>& marks,
                                      std::size_t from) const {
  if (from >= end_) {
    return end_;
  }
  const std::size_t groups = GroupsFor(end_);
  std::size_t group = from / kGroupBytes;
  std::uint64_t m = marks[group] & (~std::uint64_t{0} << (from % kGroupBytes));
  while (m == 0) {
    if (++group == groups) {
      return end_;
    }
    m = marks[group];
  }
  return group * kGroupBytes + static_cast<std::size_t>(std::countr_zero(m));
}

// A cheap filter that may let through lines of no interest: a pair is only the first two
// characters of a keyword.
bool HtickLineReader::Wanted(std::size_t start, std::size_t end) {
  const char* line = buf_.data() + start;
  if (end > start && line[0] == '-') {
    return true;
  }
  if (end - start >= kTagColumn + kOwnTag.size() &&
      std::memcmp(line + kTagColumn, kOwnTag.data(), kOwnTag.size()) == 0) {
    return true;
  }
  const std::size_t from = start + kKeywordSearchStart;
  // Lines are tested in rising order, so a pair found beyond one line still holds for the next.
  // One search can thus rule out a long run of lines.
  if (next_pair_ < from) {
    next_pair_ = NextMark(pairs_, from);
  }
  return next_pair_ < end;
}

// Text beyond keep_ characters is dropped, so an endless line cannot make carry_ grow without
// bound.
void HtickLineReader::Carry(std::size_t from, std::size_t to) {
  const std::size_t room = keep_ > carry_.size() ? keep_ - carry_.size() : 0;
  carry_.append(buf_.data() + from, std::min(room, to - from));
}

bool HtickLineReader::Fill() {
  if (eof_) {
    return false;
  }
  // The marks that stand: all but that of the last byte held, whose pair
  // takes the next byte.
  std::size_t mark_from = end_ > 0 ? end_ - 1 : 0;
  if (pos_ == end_) {
    base_ += end_;
    pos_ = end_ = mark_from = 0;
  } else if (end_ == block_) {
    const std::size_t pending = end_ - pos_;
    // Moving the unfinished line to the front helps only if it does not start there already. A
    // line that fills the buffer, or has keep_ characters or more, goes to carry_ instead.
    if (!carrying_ && pos_ > 0 && pending < keep_) {
      std::memmove(buf_.data(), buf_.data() + pos_, pending);
      base_ += pos_;
      pos_ = mark_from = 0;
      end_ = pending;
    } else {
      if (!carrying_) {
        carry_.clear();
        // The line's offset in the input is saved now, because base_ moves on while further blocks
        // of the same line are read.
        carry_start_ = base_ + pos_;
        carrying_ = true;
      }
      Carry(pos_, end_);
      base_ += end_;
      pos_ = end_ = mark_from = 0;
    }
  }
  next_pair_ = 0;
  const std::size_t n = in_.Read(buf_.data() + end_, block_ - end_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += n;
  Mark(mark_from);
  return true;
}

// The view points into buf_ or carry_, so it is good only until the next call. Skipped lines still
// advance the resume offset.
bool HtickLineReader::Next(std::string_view* line) {
  if (done_) {
    return false;
  }
  for (;;) {
    const std::size_t start = pos_;
    const std::size_t stop = NextMark(ends_, start);
    if (stop < end_) {
      pos_ = stop + 1;
      const bool newline = buf_[stop] != kCtrlZByte;
      if (carrying_) {
        carrying_ = false;
        Carry(start, stop);
        // A carried line is returned without asking Wanted, since its earlier blocks have left the
        // buffer.
        resume_ = newline ? base_ + stop + 1 : carry_start_;
        *line = carry_;
        return true;
      }
      // A CR LF is a CR that ends the line and an LF that ends an empty
      // one: the same lines, and the same place to resume from.
      if (newline) {
        // Text ended by Ctrl-Z may still be continued, so the resume offset goes back to its
        // start. A Ctrl-Z with nothing before it leaves the offset alone: after "abc", a newline
        // and Ctrl-Z it stays 4.
        resume_ = base_ + stop + 1;
      } else if (stop > start) {
        resume_ = base_ + start;
      }
      if (Wanted(start, stop)) {
        *line = std::string_view(buf_.data() + start,
                                 std::min(stop - start, keep_));
        return true;
      }
      continue;
    }
    if (Fill()) {
      continue;
    }
    // The end of the input: what is left is a last line without a line
    // end.
    done_ = true;
    size_ = base_ + end_;
    if (carrying_) {
      carrying_ = false;
      Carry(pos_, end_);
      resume_ = carry_start_;
      *line = carry_;
      return true;
    }
    if (pos_ == end_) {
      return false;
    }
    const std::size_t last = pos_;
    // An unfinished last line is to be read again from its start, even when it is not wanted now.
    resume_ = base_ + last;
    pos_ = end_;
    if (Wanted(last, end_)) {
      *line =
          std::string_view(buf_.data() + last, std::min(end_ - last, keep_));
      return true;
    }
    return false;
  }
}

namespace {

// A chunk of a log, read as a file of its own.
class ChunkInput final : public InputFile {
 public:
  ChunkInput(InputFile& log, std::size_t begin, std::size_t end)
      : log_(log), pos_(begin), end_(end) {}

  std::size_t Read(char* buf, std::size_t n) override {
    // Needs begin <= end, as the difference is unsigned. An empty chunk simply reads as an empty
    // file.
    const std::size_t want = std::min(n, end_ - pos_);
    if (status_ != RangeRead::kRead || want == 0) {
      return 0;
    }
    status_ = log_.ReadRange(pos_, pos_ + want, buf);
    if (status_ != RangeRead::kRead) {
      return 0;
    }
    pos_ += want;
    holds_text_ = holds_text_ || HoldsText(std::string_view(buf, want));
    return want;
  }
  [[nodiscard]] bool Failed() const override {
    return status_ != RangeRead::kRead;
  }
  [[nodiscard]] RangeRead Status() const { return status_; }
  [[nodiscard]] bool HeldText() const { return holds_text_; }

 private:
  InputFile& log_;
  std::size_t pos_;
  std::size_t end_;
  RangeRead status_ = RangeRead::kRead;
  bool holds_text_ = false;
};

// The lines of in, as ScanChunk reads them; in is read block bytes at a
// time.
void ScanInput(InputFile& in, std::size_t block, const LogRules& rules,
               const BytePairs& pairs, ChunkEvents* out,
               const LookupSource* source) {
  out->events.clear();
  out->text.clear();
  ThreadAreaLookup* lookup = nullptr;
  bool asked = source == nullptr;
  // The lookup, asked for at the first accepted file: true when there is
  // one.
  const auto ask = [&] {
    // The source is asked at most once, even if it gives no lookup; without a source, asked starts
    // out true.
    if (!asked) {
      asked = true;
      lookup = (*source)();
    }
    return lookup != nullptr;
  };
  const LogLinesEnd end =
      ReadLogLines(in, rules, pairs, block, [&](const LogLineDecision& d) {
        const bool entry = d.kind == LogLineKind::kCompletionEntry;
        const ThreadAreaLookup::Resolved resolved =
            !entry && (lookup != nullptr || ask())
                ? lookup->Resolve(d.directory, d.separator, d.file_name)
                : ThreadAreaLookup::Resolved{};
        // A found answer makes the directory and file name unnecessary in the event, so both are
        // stored empty.
        const bool textless = resolved.answer != nullptr && resolved.found;
        const std::string_view first =
            entry ? d.date : (textless ? std::string_view() : d.directory);
        const std::string_view second =
            entry ? d.time : (textless ? std::string_view() : d.file_name);
        LogEvent& e = out->events.emplace_back();
        e.kind = d.kind;
        e.tosser_line = d.tosser_line;
        e.separator = d.separator;
        e.resolved = resolved.answer;
        // Events keep an offset and two lengths, as text may move while it grows. With 20
        // characters stored, a directory of 6 and a name of 5 lie at 20 and 26, and the next event
        // starts at 31. The lengths must fit 16 bits.
        e.at = static_cast<std::uint32_t>(out->text.size());
        e.first = static_cast<std::uint16_t>(first.size());
        e.second = static_cast<std::uint16_t>(second.size());
        out->text.append(first);
        out->text.append(second);
      });
  out->tosser_lines = end.tosser_lines;
  out->resume = end.resume;
}

}  // namespace

RangeRead ScanChunk(InputFile& log, std::size_t begin, std::size_t end,
                    const LogRules& rules, const BytePairs& pairs,
                    ChunkEvents* out, const LookupSource* lookup) {
  ChunkInput in(log, begin, end);
  ScanInput(in, kCopyBlock, rules, pairs, out, lookup);
  out->holds_text = in.HeldText();
  // After a failure out still holds the events read up to that point, so the status decides
  // whether they are complete.
  return in.Status();
}

}  // namespace korvane::log_chunk
