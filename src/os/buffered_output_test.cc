/*
 * Checks when gathered bytes reach the file and how a failure or a commit closes it for later
 * calls. A recording subclass stands in for the file. It keeps each piece it is handed, counts
 * Finish calls and fails when its flags say so.
 */
#include "os/buffered_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records what it is handed; fails where told to.
class RecordingOutput final : public BufferedOutputFile {
 public:
  std::vector<std::string> pieces;
  int finished = 0;
  bool fail_writes = false;
  bool fail_finish = false;

 private:
  bool WriteOut(std::string_view bytes) override {
    if (fail_writes) {
      return false;
    }
    pieces.emplace_back(bytes);
    return true;
  }
  bool Finish() override {
    ++finished;
    return !fail_finish;
  }
};

TEST(BufferedOutputTest, SmallWritesGoOutAsOnePieceOnCommit) {
  RecordingOutput out;
  EXPECT_TRUE(out.Write("NEWS "));
  EXPECT_TRUE(out.Write("UTILS\n"));
  EXPECT_THAT(out.pieces, IsEmpty());
  EXPECT_TRUE(out.Commit());
  EXPECT_THAT(out.pieces, ElementsAre("NEWS UTILS\n"));
  EXPECT_EQ(out.finished, 1);
  // Committed once: nothing more is taken.
  EXPECT_FALSE(out.Write("more"));
  EXPECT_FALSE(out.Commit());
  EXPECT_EQ(out.finished, 1);
}

TEST(BufferedOutputTest, AFullPieceGoesOutAtOnce) {
  RecordingOutput out;
  const std::string full(BufferedOutputFile::kPieceSize - 1, 'x');
  EXPECT_TRUE(out.Write(full));
  EXPECT_THAT(out.pieces, IsEmpty());
  // 65535 gathered bytes stay below the 65536 limit; two more make 65537, which go out whole
  // instead of being cut at the limit.
  EXPECT_TRUE(out.Write("yz"));
  EXPECT_THAT(out.pieces, ElementsAre(full + "yz"));
  EXPECT_TRUE(out.Commit());
  // Commit hands on the remainder even when it is empty, hence the second, empty piece.
  EXPECT_THAT(out.pieces, ElementsAre(full + "yz", ""));
}

TEST(BufferedOutputTest, AFailedWriteFailsTheFileForGood) {
  RecordingOutput out;
  out.fail_writes = true;
  // Succeeds because it only gathers; the failure shows when Commit flushes.
  EXPECT_TRUE(out.Write("gathered"));
  EXPECT_FALSE(out.Commit());
  out.fail_writes = false;
  EXPECT_FALSE(out.Write("more"));
  EXPECT_FALSE(out.Commit());
  EXPECT_EQ(out.finished, 0);
  EXPECT_THAT(out.pieces, IsEmpty());
}

TEST(BufferedOutputTest, AFailedFinishFailsTheCommit) {
  RecordingOutput out;
  out.fail_finish = true;
  EXPECT_TRUE(out.Write("x"));
  EXPECT_FALSE(out.Commit());
  EXPECT_FALSE(out.Write("y"));
}

}  // namespace
}  // namespace korvane
