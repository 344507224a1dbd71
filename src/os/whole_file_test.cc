#include "os/whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace korvane {
namespace {

// A file given a few bytes at a time, failing after fail_after bytes when
// that is set.
struct PieceReader {
  explicit PieceReader(std::string file = {}) : bytes(std::move(file)) {}

  std::string bytes;
  std::size_t piece = 3;
  std::optional<std::size_t> fail_after;
  std::size_t at = 0;
  int reads = 0;

  std::int64_t operator()(char* buf, std::size_t n) {
    ++reads;
    if (fail_after && at >= *fail_after) {
      return -1;
    }
    const std::size_t take = std::min({n, piece, bytes.size() - at});
    bytes.copy(buf, take, at);
    at += take;
    return static_cast<std::int64_t>(take);
  }
};

TEST(WholeFileTest, ReadsToTheEnd) {
  PieceReader file{"AREA NEWS\nAREA UTILS\n"};
  ReadStatus outcome = ReadStatus::kNotFound;
  EXPECT_EQ(ReadWholeThrough(4, std::ref(file), &outcome),
            "AREA NEWS\nAREA UTILS\n");
  EXPECT_EQ(outcome, ReadStatus::kOk);

  PieceReader empty;
  EXPECT_EQ(ReadWholeThrough(0, std::ref(empty), &outcome), "");
  EXPECT_EQ(outcome, ReadStatus::kOk);
  PieceReader untold("x");
  EXPECT_EQ(ReadWholeThrough(1, std::ref(untold), nullptr), "x");
  // Cut shorter than its size said while it was read: what it still holds.
  PieceReader cut("AREA NEWS\n");
  EXPECT_EQ(ReadWholeThrough(100, std::ref(cut), &outcome), "AREA NEWS\n");
  EXPECT_EQ(outcome, ReadStatus::kOk);
  // Grown by more than a read at a time past its size.
  PieceReader grown(std::string(10000, 'g'));
  grown.piece = 5000;
  EXPECT_EQ(ReadWholeThrough(3, std::ref(grown), &outcome),
            std::string(10000, 'g'));
}

TEST(WholeFileTest, AFailedReadIsToldFromAMissingFile) {
  PieceReader file{"AREA NEWS\n"};
  file.fail_after = 6;
  ReadStatus outcome = ReadStatus::kOk;
  EXPECT_EQ(ReadWholeThrough(10, std::ref(file), &outcome), std::nullopt);
  EXPECT_EQ(outcome, ReadStatus::kReadFailed);
}

// Past the 32-bit positions of Korvane's files, without reading a byte.
TEST(WholeFileTest, FilesOver2GiBAreRefusedUnread) {
  PieceReader file{"x"};
  ReadStatus outcome = ReadStatus::kOk;
  EXPECT_EQ(
      ReadWholeThrough(std::int64_t{INT32_MAX} + 1, std::ref(file), &outcome),
      std::nullopt);
  EXPECT_EQ(outcome, ReadStatus::kNotFound);
  EXPECT_EQ(file.reads, 0);
  EXPECT_EQ(ReadWholeThrough(INT32_MAX, std::ref(file), &outcome), "x");
}

// A range is read in as many pieces as the reader gives, and stops short
// at the end of the file.
TEST(WholeFileTest, RangesAreReadToTheirEndOrTheFileEnd) {
  const std::string file = "0123456789";
  std::optional<std::uint64_t> fail_at;
  const auto read_at = [&](char* buf, std::size_t n,
                           std::uint64_t at) -> std::int64_t {
    if (fail_at && at >= *fail_at) {
      return -1;
    }
    if (at >= file.size()) {
      return 0;
    }
    return static_cast<std::int64_t>(
        file.copy(buf, std::min({n, std::size_t{3}, file.size() - at}), at));
  };
  std::string out = "old";
  EXPECT_TRUE(ReadRangeThrough(2, 7, &out, read_at));
  EXPECT_EQ(out, "2345678");
  EXPECT_TRUE(ReadRangeThrough(6, 10, &out, read_at));
  EXPECT_EQ(out, "6789");
  EXPECT_TRUE(ReadRangeThrough(12, 4, &out, read_at));
  EXPECT_EQ(out, "");
  out = "old";
  EXPECT_FALSE(ReadRangeThrough(-1, 4, &out, read_at));
  EXPECT_EQ(out, "");
  fail_at = 5;
  out = "old";
  EXPECT_FALSE(ReadRangeThrough(0, 8, &out, read_at));
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace korvane
