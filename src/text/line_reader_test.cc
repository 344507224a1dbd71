/*
 * Checks LineReader by reading byte strings through a ChunkedInputFile and comparing the lines
 * with results found another way. Two plain loops, Reference and ReferenceEndsLine, work out the
 * expected lines one byte at a time, for the two ways a Ctrl-Z can be treated. The table test
 * first holds Reference to hand-written results, and the random tests then rely on it for inputs
 * nobody wrote out. Read size, block size and keep length are varied throughout, since none but
 * the keep length may change the outcome.
 */
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "testing/chunked_input_file.h"

namespace korvane {
namespace {

// The two vectors run in parallel: terminated[i] belongs to lines[i]. Comparing both means a wrong
// line count, text or flag each fails the test.
struct Lines {
  std::vector<std::string> lines;
  std::vector<bool> terminated;  // LastLineTerminated() after each line
  bool operator==(const Lines&) const = default;
};

// Drains a fresh reader and copies each line out of its view before Next is called again. The
// chunk goes to the input file and the block to the reader, so the two sizes can be set against
// each other.
Lines ReadAll(const std::string& bytes, std::size_t keep, std::size_t chunk,
              std::size_t block = LineReader::kDefaultBlockSize) {
  ChunkedInputFile in(bytes, chunk);
  LineReader reader(in, keep, block);
  Lines out;
  std::string_view line;
  while (reader.Next(&line)) {
    out.lines.emplace_back(line);
    out.terminated.push_back(reader.LastLineTerminated());
  }
  EXPECT_FALSE(reader.Next(&line)) << "the end must stay the end";
  return out;
}

// The line rules written out byte by byte, as the reference for the reader.
Lines Reference(const std::string& bytes, std::size_t keep) {
  Lines out;
  std::string cur;
  bool any = false;
  auto emit = [&](bool terminated) {
    // The cut is made only when the line ends, so cur holds the full text until then and a keep of
    // 0 still yields one empty string per line.
    out.lines.push_back(cur.substr(0, keep));
    out.terminated.push_back(terminated);
    cur.clear();
    any = false;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 26) {
      // A Ctrl-Z right after a line end, or as the first byte, adds no empty line. After "a\r\n"
      // any is false and the result stays at one line; after "a\nb" the pending "b" is handed out
      // as unterminated.
      if (any) {
        emit(false);
      }
      return out;
    }
    if (c == '\r' || c == '\n') {
      emit(true);
      // Only the byte directly after the CR is looked at, so "\r\r\n" is two line ends: the first
      // CR stands alone and the second takes the LF with it.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        ++i;
      }
      continue;
    }
    cur += c;
    any = true;
  }
  if (any) {
    emit(false);
  }
  return out;
}

// Each part carries its own length, so a part holding a NUL is appended whole; a plain literal
// with a NUL inside would be cut there on conversion.
std::string Bytes(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) {
    s.append(p);
  }
  return s;
}

struct Case {
  const char* what;
  std::string bytes;
  std::size_t keep;
  std::vector<std::string> lines;
  std::vector<bool> terminated;
};

TEST(LineReaderTest, Table) {
  const std::string nul(1, '\0');
  const std::vector<Case> cases = {
      {"empty input", "", 255, {}, {}},
      {"LF", "a\nb\n", 255, {"a", "b"}, {true, true}},
      {"CR", "a\rb\r", 255, {"a", "b"}, {true, true}},
      {"CR LF", "a\r\nb\r\n", 255, {"a", "b"}, {true, true}},
      {"mixed",
       "a\r\nb\rc\nd",
       255,
       {"a", "b", "c", "d"},
       {true, true, true, false}},
      {"no final line end", "a\nlast", 255, {"a", "last"}, {true, false}},
      {"LF CR is two ends", "a\n\rb", 255, {"a", "", "b"}, {true, true, false}},
      {"CR CR LF", "a\r\r\nb", 255, {"a", "", "b"}, {true, true, false}},
      {"empty lines", "\n\r\n\r", 255, {"", "", ""}, {true, true, true}},
      {"NUL is ordinary",
       Bytes({"a", nul, "b\n", nul}),
       255,
       {Bytes({"a", nul, "b"}), nul},
       {true, false}},
      {"Ctrl-Z ends input",
       "a\nb\x1a"
       "c\nd\n",
       255,
       {"a", "b"},
       {true, false}},
      {"Ctrl-Z after line end", "a\r\n\x1a", 255, {"a"}, {true}},
      {"Ctrl-Z first",
       "\x1a"
       "a\n",
       255,
       {},
       {}},
      {"Ctrl-Z between CR and LF", "a\r\x1a\n", 255, {"a"}, {true}},
      {"long line cut", "abcdef\nxy\n", 3, {"abc", "xy"}, {true, true}},
      {"long last line cut", "abcdef", 3, {"abc"}, {false}},
      {"long line ending in Ctrl-Z",
       "abcdef\x1a"
       "gh",
       3,
       {"abc"},
       {false}},
      {"keep 0", "abc\n\nx", 0, {"", "", ""}, {true, true, false}},
  };
  for (const Case& c : cases) {
    const Lines expected{c.lines, c.terminated};
    // The reference is checked before the reader, and ASSERT stops the test here, so a mistake in
    // the rules is not reported as a reader failure.
    ASSERT_EQ(Reference(c.bytes, c.keep), expected) << c.what;
    // One byte more than the input lets a single read cover all of it, and keeps the chunk at 1
    // for the empty input.
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, c.bytes.size() + 1}) {
      for (std::size_t block :
           {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
            LineReader::kDefaultBlockSize}) {
        EXPECT_EQ(ReadAll(c.bytes, c.keep, chunk, block), expected)
            << c.what << " chunk " << chunk << " block " << block;
      }
    }
  }
}

TEST(LineReaderTest, CrAtBlockEndAndLfAtNextStartIsOneLineEnd) {
  // The CR is the block's last byte; the LF comes with the next Read.
  const std::size_t block = LineReader::kDefaultBlockSize;
  // With block - 1 letters the CR has index block - 1, the last in the block, and the LF has index
  // block. The keep length is the block size, so this line is not cut.
  const std::string first(block - 1, 'x');
  const std::string bytes = first + "\r\nnext\r\n";
  const Lines expected{{first, "next"}, {true, true}};
  EXPECT_EQ(ReadAll(bytes, block, block), expected);
  EXPECT_EQ(ReadAll(bytes, block, 1), expected);
  // The same with a short line that has to move to the buffer's front.
  const std::string lead(block - 4, 'y');
  // The LF stands at index block - 4, "ab" at block - 3 and block - 2, and the CR at block - 1, so
  // the short line's own CR LF is split by the block end.
  const std::string moved = lead + "\nab\r\ncd\n";
  EXPECT_EQ(ReadAll(moved, 255, block),
            (Lines{{std::string(255, 'y'), "ab", "cd"}, {true, true, true}}));
}

TEST(LineReaderTest, MegabyteLinesAreCutAndSkipped) {
  const std::string huge(1 << 20, 'h');
  // The second long line has no line end, so its flag is false; "tail" lies beyond the keep length
  // and must not show up.
  const std::string bytes = "a\n" + huge + "\r\nb\n" + huge + "tail";
  const std::string kept(255, 'h');
  for (std::size_t chunk : {std::size_t{4096}, std::size_t{1} << 20}) {
    EXPECT_EQ(ReadAll(bytes, 255, chunk),
              (Lines{{"a", kept, "b", kept}, {true, true, true, false}}));
  }
  // A keep length beyond the block size is served from the saved start.
  const std::size_t keep = LineReader::kDefaultBlockSize * 2 + 7;
  EXPECT_EQ(ReadAll(bytes, keep, 1 << 16),
            (Lines{{"a", huge.substr(0, keep), "b", huge.substr(0, keep)},
                   {true, true, true, false}}));
}

TEST(LineReaderTest, FiftyMegabytesWithoutLineEnd) {
  std::string bytes(50u << 20, 'z');
  // The NUL lies within the 255 bytes kept, so a reader that stopped at it would return a shorter
  // line.
  bytes[100] = '\0';
  const std::string expected = bytes.substr(0, 255);
  EXPECT_EQ(ReadAll(bytes, 255, 1 << 20), (Lines{{expected}, {false}}));
}

TEST(LineReaderTest, ManyLinesAcrossBlocks) {
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) {
    lines.push_back("line " + std::to_string(i));
    bytes += lines.back();
    // The three line ends take turns. Every text begins with "l", so a lone CR is never followed
    // by an LF and the count stays one line per round.
    bytes += (i % 3 == 0) ? "\r\n" : (i % 3 == 1 ? "\n" : "\r");
  }
  const Lines expected{lines, std::vector<bool>(lines.size(), true)};
  EXPECT_EQ(ReadAll(bytes, 255, 1 << 20), expected);
  EXPECT_EQ(ReadAll(bytes, 255, 1000), expected);
}

TEST(LineReaderTest, RandomBytesMatchTheRules) {
  // Short inputs over an alphabet rich in line ends, read in every block
  // size from 1 to 9: the line ends land on every buffer position.
  std::mt19937 rng(20261220);
  // An array of single characters has no closing NUL of its own, so sizeof is exactly the number
  // of choices and the last index is one less.
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', 26, ' '};
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int n = length(rng); n > 0; --n) {
      // Ctrl-Z less often, so that most inputs run to their end.
      char c = alphabet[pick(rng)];
      // The second draw is made only for a Ctrl-Z and keeps about one in four; the others become
      // 'c', which the alphabet lacks.
      if (c == 26 && rng() % 4 != 0) {
        c = 'c';
      }
      bytes += c;
    }
    const std::size_t keep = rng() % 6;
    const Lines expected = Reference(bytes, keep);
    for (std::size_t block = 1; block < 10; ++block) {
      const std::size_t chunk = 1 + rng() % 5;
      ASSERT_EQ(ReadAll(bytes, keep, chunk, block), expected)
          << "round " << round << " block " << block << " chunk " << chunk;
    }
  }
}

TEST(LineReaderTest, NearMissBytesInLongerRunsMatchTheRules) {
  // The line ends among bytes that lie next to them in value (other control
  // characters, 27, bytes with the high bit set), in runs long enough that
  // whole words of the buffer are searched at once, and at every offset in
  // them.
  std::mt19937 rng(20261221);
  // '\x8a' and '\x9a' are LF and Ctrl-Z with the high bit set, so a search that dropped that bit
  // would take them for line ends.
  const char alphabet[] = {'a', '\r', '\n',   26,     '\t',   '\0',   25, 27,
                           12,  14,   '\x80', '\x8a', '\x9a', '\xff', ' '};
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<int> length(0, 120);
  for (int round = 0; round < 1000; ++round) {
    std::string bytes;
    // One value for the whole input: 1 draws every byte from the alphabet, 40 about one in forty.
    const int sparse = 1 + static_cast<int>(rng() % 40);
    for (int n = length(rng); n > 0; --n) {
      // Mostly plain text, so that most words hold no byte of interest.
      char c = rng() % sparse == 0 ? alphabet[pick(rng)] : 'x';
      if (c == 26 && rng() % 4 != 0) {
        c = 'c';
      }
      bytes += c;
    }
    // 255 is more than the longest input of 120 bytes, so half the rounds cut nothing; the others
    // keep 0 to 19 bytes.
    const std::size_t keep = rng() % 2 == 0 ? 255 : rng() % 20;
    const Lines expected = Reference(bytes, keep);
    // The sizes lie just below, at and just above 8 and 16 bytes, while 4096 holds any of these
    // inputs whole.
    for (std::size_t block : {1, 7, 8, 9, 15, 16, 17, 33, 4096}) {
      const std::size_t chunk = 1 + rng() % 50;
      ASSERT_EQ(ReadAll(bytes, keep, chunk, block), expected)
          << "round " << round << " block " << block << " chunk " << chunk;
    }
  }
}

// With CtrlZ::kEndsLine a Ctrl-Z ends the line it is in (never pairing with
// a CR or LF), and the reader tells where each line began in the file.
struct OffsetLine {
  std::string text;
  LineEnd end;
  std::uint64_t start;
  bool operator==(const OffsetLine&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OffsetLine. The text is printed with its control bytes escaped.
void PrintTo(const OffsetLine& l, std::ostream* os) {
  *os << testing::PrintToString(l.text) << "/" << static_cast<int>(l.end) << "@"
      << l.start;
}

// For "a", Ctrl-Z, LF, "b" this gives "a" at 0 ended by Ctrl-Z, an empty line at 2 ended by the
// LF, and "b" at 3 ended by the end of input.
std::vector<OffsetLine> ReferenceEndsLine(const std::string& bytes,
                                          std::size_t keep) {
  std::vector<OffsetLine> out;
  std::string cur;
  std::uint64_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n' || c == 26) {
      out.push_back({cur.substr(0, keep),
                     c == 26 ? LineEnd::kCtrlZ : LineEnd::kNewline, start});
      cur.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        ++i;
      }
      // Set after a paired LF has been skipped: in "ab\r\nc" the CR is at 2, i moves to 3, and the
      // next line starts at 4.
      start = i + 1;
      continue;
    }
    cur += c;
  }
  // Bytes after the last line end form a final line; when the input stops right at a line end,
  // start equals the size and nothing is added.
  if (start < bytes.size()) {
    out.push_back({cur.substr(0, keep), LineEnd::kEndOfInput, start});
  }
  return out;
}

TEST(LineReaderTest, CtrlZEndingALineAndTheOffsetsMatchTheRules) {
  std::mt19937 gen(26);
  const char alphabet[] = {'a', 'b', '\r', '\n', 26};
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const std::size_t n = gen() % 40;
    for (std::size_t i = 0; i < n; ++i) {
      // Ctrl-Z is not thinned out here, because in this mode the input goes on after it.
      bytes += alphabet[gen() % sizeof alphabet];
    }
    const std::size_t keep = gen() % 6;
    const std::size_t block = 1 + gen() % 8;
    const std::size_t chunk = 1 + gen() % 8;
    SCOPED_TRACE(testing::PrintToString(bytes) + " keep " +
                 std::to_string(keep) + " block " + std::to_string(block) +
                 " chunk " + std::to_string(chunk));
    ChunkedInputFile in(bytes, chunk);
    LineReader reader(in, keep, block, CtrlZ::kEndsLine);
    std::vector<OffsetLine> got;
    std::string_view line;
    while (reader.Next(&line)) {
      got.push_back(
          {std::string(line), reader.LastLineEnd(), reader.LineStartOffset()});
    }
    EXPECT_EQ(got, ReferenceEndsLine(bytes, keep));
    // Once the input is used up the next offset is the full size, so bytes cut from long lines and
    // both bytes of a CR LF must have been counted.
    EXPECT_EQ(reader.NextOffset(), bytes.size());
    EXPECT_FALSE(reader.Failed());
  }
}

TEST(LineReaderTest, ReadErrorEndsTheInputAndIsReported) {
  ChunkedInputFile in("one\r\ntwo\r\nthree\r\n", 4, 7);
  LineReader reader(in, 255, 4);
  std::string_view line;
  std::vector<std::string> got;
  while (reader.Next(&line)) {
    got.emplace_back(line);
  }
  EXPECT_TRUE(reader.Failed());
  // "one\r\n" takes five bytes and "tw" the next two, seven in all before the error. The
  // unfinished line is still handed out, so only Failed tells this end from a normal one.
  EXPECT_EQ(got, (std::vector<std::string>{"one", "tw"}));
}

}  // namespace
}  // namespace korvane
