/*
 * Cuts a mapped log into chunks at line ends and turns the lines of a chunk into events.
 * FindChunkEnd picks each cut; the chunk then goes to ScanChunk, which reads it in place, or to
 * ScanCopiedChunk, which reads it through a small buffer. Both end in ScanInput, where each line
 * is decided and the texts an event needs are copied into the chunk's own buffer. TailInput
 * presents the rest of the mapping, and what is read after it, as one more input.
 */
#include "tosser/log_chunk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tosser/log_columns.h"

namespace korvane::log_chunk {

namespace {

constexpr char kCtrlZ = 26;

// These must be the bytes that end a line for the reader in ScanInput, or a cut could fall inside
// a line. A CR LF pair may be cut in the middle: the LF then opens the next chunk as an empty
// line, which gives no event.
bool IsEnd(char c) { return c == '\n' || c == '\r' || c == kCtrlZ; }

}  // namespace

// In "ab\ncd", searched from 0 to 5, the LF at 2 gives 3. A line end on the last byte searched
// gives limit itself, which is why a miss is npos and not limit.
std::size_t CutAfter(std::string_view bytes, std::size_t from,
                     std::size_t limit) {
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(from);
  const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(limit);
  const auto found = std::find_if(begin, end, IsEnd);
  return found == end ? std::string_view::npos
                      : static_cast<std::size_t>(found - bytes.begin()) + 1;
}

// Walks back until the byte before limit is a line end: "ab\ncd" from 0 to 5 gives 3.
std::size_t LastCut(std::string_view bytes, std::size_t from,
                    std::size_t limit) {
  while (limit > from && !IsEnd(bytes[limit - 1])) {
    --limit;
  }
  return limit;
}

bool FindChunkEnd(InputFile& log, std::string_view map, std::size_t begin,
                  std::size_t size, std::size_t* end, bool* last) {
  // A log that copies its ranges is looked at in small copies, so that its
  // mapping is not taken up.
  constexpr std::size_t kCopy = 4096;
  std::array<char, kCopy> copy{};
  const bool copies = log.CopiesRanges();
  // Starting on the last byte of the wanted size lets a line end there give exactly that size:
  // with begin 0 and size 100, an end at byte 99 cuts at 100. A size of 0 would put the target
  // before begin.
  const std::size_t target = begin + size - 1;
  std::size_t from = target;
  while (from < map.size()) {
    // The search goes on window by window, so a near line end costs one window only. In a mapping
    // that is not copied, a size of 800 gives windows of 356 bytes.
    const std::size_t to =
        std::min(map.size(), from + (copies ? kCopy : size / 8 + 256));
    std::size_t cut = std::string_view::npos;
    if (copies) {
      if (!log.CopyMappedRange(from, to, copy.data())) {
        return false;
      }
      cut = CutAfter({copy.data(), to - from}, 0, to - from);
      // The copy starts at mapping offset from, so its cut is shifted by that much. npos must stay
      // as it is: adding to it would wrap round to an offset that looks valid.
      if (cut != std::string_view::npos) {
        cut += from;
      }
    } else {
      if (!log.PrepareMappedRange(from, to)) {
        return false;
      }
      cut = CutAfter(map, from, to);
    }
    if (cut != std::string_view::npos) {
      *end = cut;
      *last = false;
      return true;
    }
    from = to;
  }
  // No line end from the target on: the last one lies before it.
  const std::size_t before = std::min(map.size(), target);
  if (copies) {
    // Goes back in copies that never reach left of begin: with begin 0 and before 10000 they are
    // [5904, 10000), [1808, 5904) and [0, 1808).
    for (std::size_t to = before; to > begin;) {
      const std::size_t from = to - std::min(to - begin, kCopy);
      if (!log.CopyMappedRange(from, to, copy.data())) {
        return false;
      }
      const std::size_t cut = LastCut({copy.data(), to - from}, 0, to - from);
      // 0 can only mean a miss, as a line end on the first byte of the copy already gives 1.
      if (cut > 0) {
        *end = from + cut;
        *last = true;
        return true;
      }
      to = from;
    }
    *end = begin;
    *last = true;
    return true;
  }
  // Without any line end in this range the cut is begin itself: the chunk is empty and all its
  // bytes are left to the tail.
  if (!log.PrepareMappedRange(begin, before)) {
    return false;
  }
  *end = LastCut(map, begin, before);
  *last = true;
  return true;
}

bool HoldsText(std::string_view bytes) {
  return bytes.find_first_not_of(kCtrlZ) != std::string_view::npos;
}

// Bytes read after the mapping are not kept here, so whether they hold text is noted as they pass;
// HeldText adds the mapped part later.
std::size_t TailInput::Read(char* buf, std::size_t n) {
  const std::size_t got = in_.Read(buf, n);
  read_text_ = read_text_ || HoldsText(std::string_view(buf, got));
  return got;
}

// Both offsets count from the start of the tail and are shifted by from_ for the log. After
// chunks, ready_ marks how far the tail has been made ready, so only new bytes are asked for: with
// 4096 ready, an end of 8192 prepares the second 4096 alone. A failure leaves ready_ unchanged.
bool TailInput::PrepareMapped(std::size_t done, std::size_t end) {
  if (!by_ranges_) {
    return in_.PrepareMapped(from_ + done, from_ + end);
  }
  // Where the chunks were copied, the mapping before the tail was never
  // touched: nothing to let go of.
  if (!in_.CopiesRanges()) {
    in_.ReleaseMapped(from_ + done);
  }
  if (end > ready_ && !in_.PrepareMappedRange(from_ + ready_, from_ + end)) {
    return false;
  }
  ready_ = std::max(ready_, end);
  return true;
}

namespace {

// A chunk of a log that copies its ranges, read as a file of its own.
class CopiedChunk final : public InputFile {
 public:
  CopiedChunk(InputFile& log, std::size_t begin, std::size_t end)
      : log_(log), pos_(begin), end_(end) {}

  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t want = std::min(n, end_ - pos_);
    // The end of the chunk and a read error both give 0, so a caller has to ask Failed() to tell
    // them apart. Once failed, the log is not asked again.
    if (failed_ || want == 0) {
      return 0;
    }
    if (!log_.CopyMappedRange(pos_, pos_ + want, buf)) {
      failed_ = true;
      return 0;
    }
    pos_ += want;
    holds_text_ = holds_text_ || HoldsText(std::string_view(buf, want));
    return want;
  }
  [[nodiscard]] bool Failed() const override { return failed_; }
  [[nodiscard]] bool HeldText() const { return holds_text_; }

 private:
  InputFile& log_;
  std::size_t pos_;
  std::size_t end_;
  bool failed_ = false;
  bool holds_text_ = false;
};

// The lines of in, as ScanChunk reads them; in is read block bytes at a
// time unless it is mapped.
void ScanInput(InputFile& in, std::size_t block, const LogRules& rules,
               const BytePairs& pairs, ChunkEvents* out,
               const LookupSource* source) {
  // An object used for an earlier chunk can be passed again; its begin and end stay as the caller
  // set them.
  out->events.clear();
  out->text.clear();
  // Counted here, not in *out, which the compiler would write back for
  // every line.
  int tosser_lines = 0;
  ThreadAreaLookup* lookup = nullptr;
  // Without a source the question counts as already asked, so the null pointer is never followed.
  bool asked = source == nullptr;
  // The lookup, asked for at the first accepted file: true when there is
  // one.
  const auto ask = [&] {
    if (!asked) {
      // Set before the call, so that an answer of nullptr is final for this chunk too.
      asked = true;
      lookup = (*source)();
    }
    return lookup != nullptr;
  };
  TaggedLineReader reader(in, rules.line_capacity, kTagColumn, pairs,
                          CtrlZ::kEndsLine, BestByteSearch(), block);
  std::string_view line;
  while (reader.Next(&line)) {
    const LogLineDecision d = DecideLogLine(line, rules);
    // Counted before lines without an event are skipped: the tosser's other lines belong in the
    // count as well.
    if (d.tosser_line) {
      ++tosser_lines;
    }
    if (d.kind == LogLineKind::kOther) {
      continue;
    }
    const bool entry = d.kind == LogLineKind::kCompletionEntry;
    const ThreadAreaLookup::Resolved resolved =
        !entry && (lookup != nullptr || ask())
            ? lookup->Resolve(d.directory, d.separator, d.file_name)
            : ThreadAreaLookup::Resolved{};
    // An answer that found no area still keeps its directory and file name.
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
    e.resolved_id = resolved.id;
    // Taken before the texts are appended, so it is where the first begins; the second follows at
    // at + first. With 100 characters stored, "/files/a" and "a.zip" give at 100, first 8 and
    // second 5, and the next event starts at 113.
    e.at = static_cast<std::uint32_t>(out->text.size());
    e.first = static_cast<std::uint16_t>(first.size());
    e.second = static_cast<std::uint16_t>(second.size());
    out->text.append(first);
    out->text.append(second);
  }
  out->tosser_lines = tosser_lines;
  out->resume = reader.ResumeOffset();
}

}  // namespace

void ScanChunk(std::string_view bytes, const LogRules& rules,
               const BytePairs& pairs, ChunkEvents* out,
               const LookupSource* lookup) {
  ChunkInput in(bytes);
  // The block size has no effect here, because ChunkInput is mapped and its Read gives nothing.
  ScanInput(in, 1, rules, pairs, out, lookup);
  out->holds_text = HoldsText(bytes);
}

bool ScanCopiedChunk(InputFile& log, std::size_t begin, std::size_t end,
                     const LogRules& rules, const BytePairs& pairs,
                     ChunkEvents* out, const LookupSource* lookup) {
  CopiedChunk in(log, begin, end);
  ScanInput(in, kCopyBlock, rules, pairs, out, lookup);
  out->holds_text = in.HeldText();
  // A failed read looks like the end of the chunk to ScanInput, so on false the events are
  // incomplete.
  return !in.Failed();
}

}  // namespace korvane::log_chunk
