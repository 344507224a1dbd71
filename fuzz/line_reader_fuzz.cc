// Differential fuzzer for the text line reader: small buffers and short
// reads put line ends, CR LF pairs and Ctrl-Z on every kind of boundary, and
// every line must come out as a plain byte-by-byte reading gives it.
//
// Input: byte 0 the reader's block size (1 to 64), byte 1 the keep length
// (0 to 255), byte 2 the most bytes one Read returns (1 to 256); the rest is
// the file. Bit 7 of byte 0 picks the tosser log's Ctrl-Z rule.
//
// The same file then goes through the tagged line reader, in small reads and
// whole, with every byte search: it must hand out exactly the lines of the
// reference that hold one of its pairs (taken from the file) at column 18,
// and with the tosser log's rule tell the size read and where the last line
// that counts for a later look began or ended.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/input_file.h"
#include "testing/chunked_input_file.h"
#include "text/line_reader.h"
#include "text/tagged_line_reader.h"

namespace {

void Check(bool ok) {
  if (!ok) {
    __builtin_trap();
  }
}

struct Line {
  std::string text;
  bool terminated;
  korvane::LineEnd end = korvane::LineEnd::kNewline;
  std::size_t start = 0;  // offset of the line's first byte
};

// CR, LF or CR LF ends a line, Ctrl-Z ends the input, a line is cut to keep.
std::vector<Line> Reference(std::string_view in, std::size_t keep) {
  std::vector<Line> lines;
  std::string cur;
  bool started = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == 26) {
      break;
    }
    if (c == '\r' || c == '\n') {
      lines.push_back({cur, true});
      cur.clear();
      started = false;
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
        ++i;
      }
      continue;
    }
    started = true;
    if (cur.size() < keep) {
      cur += c;
    }
  }
  if (started) {
    lines.push_back({cur, false});
  }
  return lines;
}

// The same with a Ctrl-Z ending the line it is in rather than the input.
std::vector<Line> ReferenceCtrlZEndsLine(std::string_view in,
                                         std::size_t keep) {
  std::vector<Line> lines;
  std::string cur;
  std::size_t start = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '\r' || c == '\n' || c == 26) {
      lines.push_back(
          {cur, c != 26,
           c == 26 ? korvane::LineEnd::kCtrlZ : korvane::LineEnd::kNewline,
           start});
      cur.clear();
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
        ++i;
      }
      start = i + 1;
      continue;
    }
    if (cur.size() < keep) {
      cur += c;
    }
  }
  if (start < in.size()) {
    lines.push_back({cur, false, korvane::LineEnd::kEndOfInput, start});
  }
  return lines;
}

constexpr std::size_t kColumn = 18;

void CheckTagged(std::string_view file, std::size_t keep, std::size_t chunk,
                 std::size_t block, bool ctrl_z_ends_line) {
  keep = keep < kColumn + 2 ? kColumn + 2 : keep;
  const auto pair_at = [&](std::size_t i) {
    return std::array<char, 2>{i + 1 < file.size() ? file[i] : 'S',
                               i + 1 < file.size() ? file[i + 1] : 'E'};
  };
  const korvane::BytePairs pairs{pair_at(kColumn), pair_at(kColumn + 2)};
  const std::vector<Line> all = ctrl_z_ends_line
                                    ? ReferenceCtrlZEndsLine(file, keep)
                                    : Reference(file, keep);
  std::vector<std::string> want;
  // As the log scan sets it line by line: just after a line's CR or LF, or
  // at the start of a line that is not empty.
  std::uint64_t resume = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Line& line = all[i];
    if (line.end == korvane::LineEnd::kNewline) {
      resume = i + 1 < all.size() ? all[i + 1].start : file.size();
    } else if (!line.text.empty()) {
      resume = line.start;
    }
    if (line.text.size() >= kColumn + 2) {
      const std::array<char, 2> at{line.text[kColumn], line.text[kColumn + 1]};
      if (at == pairs.first || at == pairs.second) {
        want.push_back(line.text);
      }
    }
  }
  for (const korvane::ByteSearch search :
       {korvane::ByteSearch::kSse2, korvane::ByteSearch::kPortable}) {
    korvane::ChunkedInputFile read(std::string(file), chunk);
    korvane::ChunkedInputFile whole{std::string(file)};
    for (korvane::InputFile* in : {static_cast<korvane::InputFile*>(&read),
                                   static_cast<korvane::InputFile*>(&whole)}) {
      korvane::TaggedLineReader reader(*in, keep, kColumn, pairs,
                                       ctrl_z_ends_line
                                           ? korvane::CtrlZ::kEndsLine
                                           : korvane::CtrlZ::kEndsInput,
                                       search, block);
      std::string_view line;
      std::size_t n = 0;
      while (reader.Next(&line)) {
        Check(n < want.size() && line == want[n]);
        ++n;
      }
      Check(n == want.size());
      Check(!reader.Next(&line));
      Check(!reader.Failed());
      if (ctrl_z_ends_line) {
        Check(reader.Size() == file.size());
        Check(reader.ResumeOffset() == resume);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 3) {
    return 0;
  }
  const std::size_t block = 1 + data[0] % 64;
  const std::size_t keep = data[1];
  const std::size_t chunk = 1 + data[2];
  const std::string_view file(reinterpret_cast<const char*>(data) + 3,
                              size - 3);

  // Bit 7 of byte 0: a Ctrl-Z ends the line it is in, as in the tosser log.
  const bool ctrl_z_ends_line = (data[0] & 0x80) != 0;
  const std::vector<Line> want = ctrl_z_ends_line
                                     ? ReferenceCtrlZEndsLine(file, keep)
                                     : Reference(file, keep);
  korvane::ChunkedInputFile in(std::string(file), chunk);
  korvane::LineReader reader(in, keep, block,
                             ctrl_z_ends_line ? korvane::CtrlZ::kEndsLine
                                              : korvane::CtrlZ::kEndsInput);
  std::string_view line;
  std::size_t n = 0;
  while (reader.Next(&line)) {
    Check(n < want.size());
    Check(line == want[n].text);
    Check(reader.LastLineTerminated() == want[n].terminated);
    if (ctrl_z_ends_line) {
      Check(reader.LastLineEnd() == want[n].end);
      Check(reader.LineStartOffset() == want[n].start);
    }
    ++n;
  }
  Check(n == want.size());
  Check(!reader.Next(&line));  // stays at the end
  Check(!ctrl_z_ends_line || reader.NextOffset() == file.size());

  CheckTagged(file, keep, chunk, block, ctrl_z_ends_line);
  return 0;
}
