#include "tosser/log_chunk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_reader.h"
#include "tosser/log_columns.h"

namespace korvane::log_chunk {

std::size_t CutAfter(std::string_view bytes, std::size_t from,
                     std::size_t limit) {
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(from);
  const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(limit);
  const auto found = std::find_if(begin, end, IsLineEnd);
  return found == end ? std::string_view::npos
                      : static_cast<std::size_t>(found - bytes.begin()) + 1;
}

std::size_t LastCut(std::string_view bytes, std::size_t from,
                    std::size_t limit) {
  while (limit > from && !IsLineEnd(bytes[limit - 1])) {
    --limit;
  }
  return limit;
}

RangeRead FindChunkEnd(InputFile& log, std::size_t size, std::size_t begin,
                       std::size_t chunk, std::size_t* end, bool* last) {
  constexpr std::size_t kLook = 4096;
  std::array<char, kLook> look{};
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

bool HoldsText(std::string_view bytes) {
  return bytes.find_first_not_of(kCtrlZByte) != std::string_view::npos;
}

std::size_t TailInput::Read(char* buf, std::size_t n) {
  std::size_t got = 0;
  if (pos_ < size_) {
    const std::size_t want = std::min(n, size_ - pos_);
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

// A chunk of a log, read as a file of its own.
class ChunkInput final : public InputFile {
 public:
  ChunkInput(InputFile& log, std::size_t begin, std::size_t end)
      : log_(log), pos_(begin), end_(end) {}

  std::size_t Read(char* buf, std::size_t n) override {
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
  return in.Status();
}

}  // namespace korvane::log_chunk
