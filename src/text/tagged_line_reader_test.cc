/*
 * Tests TaggedLineReader, which hands out only lines holding one of two byte pairs at a fixed
 * column, and the byte-marking searches next to it. The reader tests run the same bytes through
 * ReadTagged and through Reference, which filters the output of the plain LineReader, and compare
 * the two Tagged results. The marking tests compare the SSE2 search with the portable one, or
 * either with bits worked out in the test. Random inputs come from generators with fixed seeds, so
 * a failing round number can be reproduced as long as the order of the draws is unchanged.
 */
#include "text/tagged_line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/chunked_input_file.h"
#include "text/line_reader.h"

namespace korvane {
namespace {

// The pair takes bytes 18 and 19 of a line, counted from 0, so a line needs at least 20 bytes to
// be tagged.
constexpr std::size_t kColumn = 18;
constexpr BytePairs kPairs{{'S', 'E'}, {'K', 'V'}};

// One reading of an input, as compared between the two readers. Reference leaves failed at false,
// so comparing whole values also demands that the reader under test reports no failure.
struct Tagged {
  std::vector<std::string> lines;
  bool failed = false;
  std::uint64_t size = 0;
  std::uint64_t resume = 0;
  bool operator==(const Tagged&) const = default;
};

Tagged ReadTagged(InputFile& in, std::size_t keep, ByteSearch search,
                  std::size_t block, CtrlZ ctrl_z = CtrlZ::kEndsInput,
                  BytePairs pairs = kPairs) {
  TaggedLineReader reader(in, keep, kColumn, pairs, ctrl_z, search, block);
  Tagged out;
  std::string_view line;
  while (reader.Next(&line)) {
    // Copies the bytes, so the result does not depend on how long the view stays valid across
    // calls to Next.
    out.lines.emplace_back(line);
  }
  EXPECT_FALSE(reader.Next(&line)) << "the end must stay the end";
  out.failed = reader.Failed();
  // Under the other rule both offsets stay 0. Reference does the same, so the results still
  // compare equal there.
  if (ctrl_z == CtrlZ::kEndsLine) {
    out.size = reader.Size();
    out.resume = reader.ResumeOffset();
  }
  return out;
}

// What LineReader hands out, of the lines with a pair at the column; with
// CtrlZ::kEndsLine also the size it read and the offset the log scan would
// resume from, set line by line from all its lines.
Tagged Reference(const std::string& bytes, std::size_t keep,
                 CtrlZ ctrl_z = CtrlZ::kEndsInput, BytePairs pairs = kPairs) {
  ChunkedInputFile in(bytes);
  LineReader reader(in, keep, LineReader::kDefaultBlockSize, ctrl_z);
  Tagged out;
  std::string_view line;
  while (reader.Next(&line)) {
    // A line ended by a newline moves the resume point past it; a non-empty line ended any other
    // way sets it back to its own start; an empty one leaves it alone. With "ab" ended by a
    // newline and "cd" left open, resume becomes 3 after the first line and stays 3, the start of
    // "cd".
    if (reader.LastLineEnd() == LineEnd::kNewline) {
      out.resume = reader.NextOffset();
    } else if (!line.empty()) {
      out.resume = reader.LineStartOffset();
    }
    // The length is tested after LineReader has applied keep, so a keep below 20 would hide every
    // pair from this filter.
    if (line.size() >= kColumn + 2) {
      const std::string_view pair = line.substr(kColumn, 2);
      // The pairs are plain two-byte arrays with no terminator, hence the explicit length.
      if (pair == std::string_view(pairs.first.data(), 2) ||
          pair == std::string_view(pairs.second.data(), 2)) {
        out.lines.emplace_back(line);
      }
    }
  }
  if (ctrl_z == CtrlZ::kEndsLine) {
    out.size = reader.NextOffset();
  } else {
    // The loop sets resume under both rules; it is cleared here because ReadTagged does not fill
    // it in for CtrlZ::kEndsInput.
    out.resume = 0;
  }
  return out;
}

const ByteSearch kSearches[] = {ByteSearch::kSse2, ByteSearch::kPortable};

// Bytes drawn mostly from those the reader looks at: line ends, Ctrl-Z
// (rarely), the pairs' bytes, blanks and tabs.
std::string RandomBytes(std::mt19937& rng, std::size_t n, bool ctrl_z) {
  // CR and LF appear twice, so 4 of the 12 choices are line-end bytes.
  static const std::string kAlphabet = "SEKVAx \t\r\n\r\n";
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) {
    if (ctrl_z && rng() % 4000 == 0) {
      bytes += '\x1a';
    } else if (rng() % 3 == 0) {
      bytes += kAlphabet[rng() % kAlphabet.size()];
    } else {
      // This draw covers all 256 values, 0x1a included, so passing false for ctrl_z makes Ctrl-Z
      // rarer but does not rule it out.
      bytes += static_cast<char>(rng() % 256);
    }
  }
  return bytes;
}

// Log-like lines: most with a pair at the column, of every length around
// the column and the keep length, with each kind of line end.
std::string RandomLog(std::mt19937& rng, std::size_t lines) {
  static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
  std::string bytes;
  for (std::size_t i = 0; i < lines; ++i) {
    // About one line in 40 has 300 to 599 bytes, beyond the keep length of 255 used by the large
    // tests; the others have 0 to 89, on both sides of the 20 bytes a pair needs.
    std::string line(rng() % 40 == 0 ? 300 + rng() % 300 : rng() % 90, 'a');
    for (char& c : line) {
      c = "abc SEKV|"[rng() % 9];
    }
    if (line.size() >= kColumn + 2 && rng() % 3 != 0) {
      line.replace(kColumn, 2, rng() % 2 == 0 ? "SE" : "KV");
    }
    bytes += line;
    bytes += kEnds[rng() % 5];
  }
  return bytes;
}

const CtrlZ kCtrlZRules[] = {CtrlZ::kEndsInput, CtrlZ::kEndsLine};

TEST(ByteMarksTest, EverySearchGivesTheSameMarks) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    // A group is 64 bytes, and a pair starting at its last byte has its second byte in the 65th.
    const std::string bytes = RandomBytes(rng, 65, true);
    // The first pair is drawn from the bytes themselves, so it can hold line ends, Ctrl-Z or the
    // same byte twice.
    const BytePairs pairs{{bytes[rng() % 65], bytes[rng() % 65]},
                          {"SK"[rng() % 2], "EV"[rng() % 2]}};
    for (const CtrlZ ctrl_z : kCtrlZRules) {
      const std::uint64_t want =
          PairMarks(bytes.data(), pairs, ctrl_z, ByteSearch::kPortable);
      ASSERT_EQ(PairMarks(bytes.data(), pairs, ctrl_z, ByteSearch::kSse2), want)
          << round;
    }
    ASSERT_EQ(EndMarks(bytes.data(), ByteSearch::kSse2),
              EndMarks(bytes.data(), ByteSearch::kPortable))
        << round;
  }
}

// Several groups at once give each group's marks, and stop before the group
// whose byte after it would lie at or past stop.
TEST(ByteMarksTest, MarkGroupsGivesTheMarksOfEachGroup) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = RandomBytes(rng, 64 * 5 + 1, true);
    const std::size_t at = rng() % 40;
    // The range can be empty, and stop can equal the size of the bytes but not exceed it.
    const std::size_t stop = at + rng() % (bytes.size() - at + 1);
    const std::size_t max = 1 + rng() % 6;
    for (const CtrlZ ctrl_z : kCtrlZRules) {
      for (const ByteSearch search : kSearches) {
        std::array<std::uint64_t, 6> got{};
        const std::size_t n = MarkGroups(bytes.data(), at, stop, kPairs, ctrl_z,
                                         search, got.data(), max);
        // A group needs its 64 bytes and one more before stop. From at 0, a stop of 128 allows
        // (128 - 1) / 64 = 1 group and a stop of 129 allows 2. The condition also keeps the
        // unsigned subtraction from wrapping when stop equals at.
        const std::size_t fit =
            stop - at >= kGroupBytes + 1 ? (stop - at - 1) / kGroupBytes : 0;
        ASSERT_EQ(n, std::min(max, fit)) << round;
        for (std::size_t k = 0; k < n; ++k) {
          ASSERT_EQ(got[k], PairMarks(bytes.data() + at + k * kGroupBytes,
                                      kPairs, ctrl_z, ByteSearch::kPortable))
              << round << " group " << k;
        }
      }
    }
  }
}

// The one sweep for line ends and pairs gives, group by group, the line
// ends EndMarks finds and the pairs PairMarks does.
TEST(ByteMarksTest, EndAndPairMarksGivesBothMarksOfEachGroup) {
  std::mt19937 rng(17);
  for (int round = 0; round < 300; ++round) {
    const std::size_t groups = 1 + rng() % 4;
    const std::string bytes = RandomBytes(rng, groups * kGroupBytes + 1, true);
    for (const ByteSearch search : kSearches) {
      std::array<std::uint64_t, 4> ends{};
      std::array<std::uint64_t, 4> pairs{};
      EndAndPairMarks(bytes.data(), groups, kPairs, search, ends.data(),
                      pairs.data());
      for (std::size_t k = 0; k < groups; ++k) {
        const char* group = bytes.data() + k * kGroupBytes;
        std::uint64_t want_ends = 0;
        // EndMarks covers 16 bytes, so four results, each shifted by 16 more bits, make up the
        // 64-bit mask of a group.
        for (std::size_t part = 0; part < 4; ++part) {
          want_ends |=
              std::uint64_t{EndMarks(group + 16 * part, ByteSearch::kPortable)}
              << (16 * part);
        }
        ASSERT_EQ(ends[k], want_ends) << round << " group " << k;
        // CtrlZ::kEndsLine is used because the sweep reports Ctrl-Z among the line ends, not among
        // the pairs.
        ASSERT_EQ(pairs[k], PairMarks(group, kPairs, CtrlZ::kEndsLine,
                                      ByteSearch::kPortable))
            << round << " group " << k;
      }
    }
  }
}

TEST(ByteMarksTest, MarksPairsAndCtrlZOnly) {
  std::string bytes(65, 'x');
  bytes.replace(0, 2, "SE");   // a pair
  bytes.replace(10, 2, "KV");  // the other
  bytes.replace(20, 2, "ES");  // reversed: no pair
  bytes[30] = '\x1a';
  bytes.replace(63, 2, "SE");  // its second byte is the 65th
  bytes[40] = '\r';
  bytes[41] = '\n';
  // Bit i stands for a pair starting at byte i. The reversed pair at 20 and the CR and LF at 40
  // and 41 set no bit.
  const std::uint64_t pairs = (1ull << 0) | (1ull << 10) | (1ull << 63);
  for (const ByteSearch search : kSearches) {
    EXPECT_EQ(PairMarks(bytes.data(), kPairs, CtrlZ::kEndsInput, search),
              pairs | (1ull << 30));
    // A Ctrl-Z that only ends its line is found like any other line end.
    EXPECT_EQ(PairMarks(bytes.data(), kPairs, CtrlZ::kEndsLine, search), pairs);
    // The 16 bytes start at 30, so the Ctrl-Z there is bit 0, and the CR and LF at 40 and 41 are
    // bits 10 and 11.
    EXPECT_EQ(EndMarks(bytes.data() + 30, search), 0b11u << 10 | 1u);
  }
}

TEST(ByteMarksTest, FindPairFindsTheFirstOfEitherPair) {
  std::mt19937 rng(9);
  for (int round = 0; round < 3000; ++round) {
    const std::string bytes = RandomBytes(rng, rng() % 80, false);
    // The small choice of letters often gives two pairs that share a first byte or are equal.
    const BytePairs pairs{{"SK "[rng() % 3], "EVM"[rng() % 3]},
                          {"SK "[rng() % 3], "EVP"[rng() % 3]}};
    // The start can be the size or one past it, where nothing may be found. The loop tests i + 1 <
    // size rather than size - 1, which would wrap for empty input.
    const std::size_t from = rng() % (bytes.size() + 2);
    std::size_t want = std::string_view::npos;
    for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
      const std::array<char, 2> at{bytes[i], bytes[i + 1]};
      if (at == pairs.first || at == pairs.second) {
        want = i;
        break;
      }
    }
    for (const ByteSearch search : kSearches) {
      // A view that ends where its bytes end, so that a sanitizer sees any
      // read past them.
      const std::unique_ptr<char[]> copy(new char[bytes.size() + 1]);
      bytes.copy(copy.get(), bytes.size());
      ASSERT_EQ(FindPair(std::string_view(copy.get(), bytes.size()), from,
                         pairs, search),
                want)
          << round;
    }
  }
}

TEST(TaggedLineReaderTest, HandsOutTheTaggedLinesOfLineReader) {
  const std::string head(kColumn, ' ');
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Several cases put the pair 18 bytes after a point that is not the start of its line. In "CR
  // then LF within the column", the LF and 17 blanks make 18 bytes, so the pair would match only
  // if the LF were counted as part of the line. In "a line end inside the column", 15 blanks, the
  // LF and 2 blanks put it at offset 18 of the input but at column 2 of its line.
  const Case cases[] = {
      {"first line", head + "SE\r\nx" + head + "KV"},
      {"ends of every kind",
       head + "SE1\r" + head + "SE2\n" + head + "SE3\r\n\n\r" + head + "KV4"},
      {"CR then LF within the column", "\r\n" + head.substr(1) + "SE"},
      {"a line end inside the column", head.substr(3) + "\n  SE\r\n"},
      {"too short for the pair", head + "S"},
      {"cut to the keep length",
       head + "SE" + std::string(400, 'y') + "\n" + head + "KV\n"},
      {"Ctrl-Z within the text", head + "SE\x1a\n" + head + "SE\n"},
      {"Ctrl-Z inside the column", head.substr(2) + "\x1a" + " SE\n"},
      {"Ctrl-Z bytes at the end", head + "SE\r\n\x1a\x1a"},
      {"a last line ended by Ctrl-Z", "x\n" + head + "SE\x1a\x1a"},
      {"Ctrl-Z then a line end", head + "KV\x1a\r\n\x1a"},
      {"pair at the end, no line end", "x\n" + head + "KV"},
      {"only Ctrl-Z", "\x1a\x1a"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    for (const CtrlZ ctrl_z : kCtrlZRules) {
      const Tagged want = Reference(c.bytes, 255, ctrl_z);
      for (const ByteSearch search : kSearches) {
        // A block of 7 is shorter than the column, so a tagged line must span several blocks. The
        // 100000 used below holds any of these cases in one.
        ChunkedInputFile read(c.bytes, 3);
        EXPECT_EQ(ReadTagged(read, 255, search, 7, ctrl_z), want) << c.name;
        ChunkedInputFile whole(c.bytes);
        EXPECT_EQ(ReadTagged(whole, 255, search, 100000, ctrl_z), want)
            << c.name;
      }
    }
  }
}

TEST(TaggedLineReaderTest, AgreesWithLineReaderOnRandomInput) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const bool log = round % 2 == 0;
    std::string bytes = log ? RandomLog(rng, 1 + rng() % 200)
                            : RandomBytes(rng, rng() % 3000, true);
    if (rng() % 4 == 0) {
      bytes.append(rng() % 3, '\x1a');
    }
    // Starts at 20, the smallest keep length that still leaves the whole pair in a cut line.
    const std::size_t keep = kColumn + 2 + rng() % 300;
    for (const CtrlZ ctrl_z : kCtrlZRules) {
      const Tagged want = Reference(bytes, keep, ctrl_z);
      for (const ByteSearch search : kSearches) {
        ChunkedInputFile read(bytes, 1 + rng() % 700);
        ASSERT_EQ(ReadTagged(read, keep, search, 1 + rng() % 500, ctrl_z), want)
            << round;
      }
    }
  }
}

TEST(TaggedLineReaderTest, ALargeFileInManyBlocks) {
  std::mt19937 rng(3);
  const std::string bytes = RandomLog(rng, 200000);
  const std::vector<std::string> want =
      Reference(bytes, 255, CtrlZ::kEndsLine).lines;
  for (const std::size_t block :
       {std::size_t{1000}, TaggedLineReader::kDefaultBlockSize}) {
    ChunkedInputFile in(bytes, 4096);
    const Tagged got =
        ReadTagged(in, 255, BestByteSearch(), block, CtrlZ::kEndsLine);
    EXPECT_EQ(got.lines, want);
    EXPECT_EQ(got.size, bytes.size());
  }
}

TEST(TaggedLineReaderTest, AReadErrorEndsTheLinesAndIsTold) {
  std::mt19937 rng(5);
  const std::string bytes = RandomLog(rng, 200000);
  // Read under the default Ctrl-Z rule, while the reader below uses CtrlZ::kEndsLine. The lines
  // agree because RandomLog never writes a Ctrl-Z.
  const std::vector<std::string> all = Reference(bytes, 255).lines;
  for (const std::size_t block :
       {std::size_t{1000}, TaggedLineReader::kDefaultBlockSize}) {
    ChunkedInputFile in(bytes, 1000, bytes.size() / 2);
    const Tagged got =
        ReadTagged(in, 255, BestByteSearch(), block, CtrlZ::kEndsLine);
    EXPECT_TRUE(got.failed);
    // The lines before the failure; the last may be cut short by it.
    ASSERT_FALSE(got.lines.empty());
    // Together with the check for an empty result, this keeps last from wrapping and all[last]
    // within range; both are ASSERTs so that the test stops before using them.
    ASSERT_LT(got.lines.size(), all.size());
    const std::size_t last = got.lines.size() - 1;
    EXPECT_TRUE(
        std::equal(got.lines.begin(), got.lines.begin() + last, all.begin()));
    // Only a prefix is required of the last line, since the failure may fall inside it; those
    // before it must match in full.
    EXPECT_TRUE(all[last].starts_with(got.lines[last]));
  }
}

TEST(TaggedLineReaderTest, APairThatNoLineCanHoldIsNotSearched) {
  const std::string head(kColumn, ' ');
  const std::string bytes = head + "SE\n" + head + "KV\n";
  for (const ByteSearch search : kSearches) {
    ChunkedInputFile in(bytes);
    // The first pair holds a line end: only the second is looked for.
    EXPECT_EQ(ReadTagged(in, 255, search, 100, CtrlZ::kEndsInput,
                         BytePairs{{'\n', 'E'}, {'K', 'V'}})
                  .lines,
              std::vector<std::string>{head + "KV"});
    // Here neither pair can occur within a line, one holding a CR and the other a Ctrl-Z, so the
    // reader must reach the end without handing out a line.
    ChunkedInputFile none(bytes);
    EXPECT_TRUE(ReadTagged(none, 255, search, 100, CtrlZ::kEndsInput,
                           BytePairs{{'\r', 'E'}, {'K', '\x1a'}})
                    .lines.empty());
  }
}

}  // namespace
}  // namespace korvane
