// Differential fuzzer for the text line reader: small buffers and short
// reads put line ends, CR LF pairs and Ctrl-Z on every kind of boundary, and
// every line must come out as a plain byte-by-byte reading gives it.
//
// Input: byte 0 the reader's block size (1 to 64), byte 1 the keep length
// (0 to 255), byte 2 the most bytes one Read returns (1 to 256); the rest is
// the file.
//
// The same file then goes through the tagged line reader, read and mapped,
// with both byte searches: it must hand out exactly the lines of the
// reference that hold one of its pairs (taken from the file) at column 18.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/fake_host.h"
#include "os/host.h"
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

// The file mapped whole, as a host maps a regular file.
class MappedFile final : public korvane::InputFile {
 public:
  explicit MappedFile(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char*, std::size_t) override { return 0; }
  std::string_view Map() override { return bytes_; }

 private:
  std::string_view bytes_;
};

constexpr std::size_t kColumn = 18;

void CheckTagged(std::string_view file, std::size_t keep, std::size_t chunk,
                 std::size_t block) {
  keep = keep < kColumn + 2 ? kColumn + 2 : keep;
  const auto pair_at = [&](std::size_t i) {
    return std::array<char, 2>{i + 1 < file.size() ? file[i] : 'S',
                               i + 1 < file.size() ? file[i + 1] : 'E'};
  };
  const korvane::BytePairs pairs{pair_at(kColumn), pair_at(kColumn + 2)};
  std::vector<std::string> want;
  for (const Line& line : Reference(file, keep)) {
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
    MappedFile mapped(file);
    for (korvane::InputFile* in :
         {static_cast<korvane::InputFile*>(&read),
          static_cast<korvane::InputFile*>(&mapped)}) {
      korvane::TaggedLineReader reader(*in, keep, kColumn, pairs, search,
                                       block);
      std::string_view line;
      std::size_t n = 0;
      while (reader.Next(&line)) {
        Check(n < want.size() && line == want[n]);
        ++n;
      }
      Check(n == want.size());
      Check(!reader.Next(&line));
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

  const std::vector<Line> want = Reference(file, keep);
  korvane::ChunkedInputFile in(std::string(file), chunk);
  korvane::LineReader reader(in, keep, block);
  std::string_view line;
  std::size_t n = 0;
  while (reader.Next(&line)) {
    Check(n < want.size());
    Check(line == want[n].text);
    Check(reader.LastLineTerminated() == want[n].terminated);
    ++n;
  }
  Check(n == want.size());
  Check(!reader.Next(&line));  // stays at the end

  CheckTagged(file, keep, chunk, block);
  return 0;
}
