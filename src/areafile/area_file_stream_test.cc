#include "areafile/area_file_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "os/fake_host.h"

namespace korvane {
namespace {

TEST(AreaFileStreamTest, ReadsSeeksAndReportsPosition) {
  AreaFileStream s("abcdef");
  EXPECT_EQ(s.ErrorState(), 0);
  EXPECT_EQ(s.Size(), 6);
  char buf[3];
  s.Read(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(s.Position(), 3);
  s.Seek(1);
  s.Read(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "bc");
  s.Read(buf, 3);  // exactly to the end
  EXPECT_EQ(std::string(buf, 3), "def");
  EXPECT_EQ(s.ErrorState(), 0);
  EXPECT_EQ(s.Position(), 6);
}

TEST(AreaFileStreamTest, FailureIsStickyAndDeliversZeros) {
  AreaFileStream s("abcdef");
  s.Seek(4);
  char buf[4] = {'x', 'x', 'x', 'x'};
  s.Read(buf, 4);  // runs past the end
  EXPECT_NE(s.ErrorState(), 0);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  EXPECT_EQ(s.Position(), -1);
  EXPECT_EQ(s.Size(), -1);
  s.Seek(0);  // does nothing
  EXPECT_EQ(s.Position(), -1);
  char again[2] = {'x', 'x'};
  s.Read(again, 2);  // within the file, still zeros
  EXPECT_EQ(std::string(again, 2), std::string(2, '\0'));
  EXPECT_NE(s.ErrorState(), 0);
}

TEST(AreaFileStreamTest, SeekBeyondEndIsAllowedUntilTheNextRead) {
  AreaFileStream s("abc");
  s.Seek(100);
  EXPECT_EQ(s.ErrorState(), 0);
  EXPECT_EQ(s.Position(), 100);
  s.Read(nullptr, 0);  // an empty read never fails
  EXPECT_EQ(s.ErrorState(), 0);
  char c = 'x';
  s.Read(&c, 1);
  EXPECT_NE(s.ErrorState(), 0);
  EXPECT_EQ(c, '\0');
}

TEST(AreaFileStreamTest, OpenReadsTheFileOnceOrGivesAFailedStream) {
  FakeHost host;
  host.AddFile("/max/FArea.Dat", "\x3A\x95\x01\x1A");
  AreaFileStream good = AreaFileStream::Open(host, "/max/FArea.Dat");
  EXPECT_EQ(good.ErrorState(), 0);
  EXPECT_EQ(good.Size(), 4);
  host.RemoveFile("/max/FArea.Dat");  // the stream keeps its image
  char buf[4];
  good.Read(buf, 4);
  EXPECT_EQ(good.ErrorState(), 0);
  EXPECT_EQ(buf[0], '\x3A');

  AreaFileStream missing = AreaFileStream::Open(host, "/max/Missing.Dat");
  EXPECT_NE(missing.ErrorState(), 0);
  EXPECT_EQ(missing.Position(), -1);
  EXPECT_EQ(missing.Size(), -1);
}

// Each way of failing leaves its own state, and the first failure stays.
TEST(AreaFileStreamTest, EachFailureHasItsNamedState) {
  FakeHost host;
  EXPECT_EQ(AreaFileStream::Open(host, "/max/Missing.Dat").ErrorState(),
            AreaFileStream::kOpenFailed);

  AreaFileStream past("abc");
  past.Seek(2);
  EXPECT_EQ(past.Consume(2), nullptr);
  EXPECT_EQ(past.ErrorState(), AreaFileStream::kReadPastEnd);
  past.Seek(-1);
  EXPECT_EQ(past.ErrorState(), AreaFileStream::kReadPastEnd);

  AreaFileStream before("abc");
  before.Seek(-1);
  EXPECT_EQ(before.ErrorState(), AreaFileStream::kBadSeek);
  EXPECT_EQ(before.Position(), -1);
  EXPECT_EQ(before.Consume(0), nullptr);  // nothing, once failed
}

TEST(AreaFileStreamTest, ConsumeHandsOutTheImageInPlace) {
  AreaFileStream s("abcdef");
  const char* first = s.Consume(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first, 2), "ab");
  const char* next = s.Consume(4);  // exactly to the end
  EXPECT_EQ(next, first + 2);
  EXPECT_NE(s.Consume(0), nullptr);  // an empty read at the end is good
  EXPECT_EQ(s.ErrorState(), AreaFileStream::kGood);
  EXPECT_EQ(s.Position(), 6);
}

// A skip may land beyond 2^31 - 1; the position says where, and only the
// next read fails.
TEST(AreaFileStreamTest, FarSeekKeepsTheWholePosition) {
  AreaFileStream s("abc");
  const std::int64_t far = (std::int64_t{1} << 31) + 65535;
  s.Seek(far);
  EXPECT_EQ(s.ErrorState(), AreaFileStream::kGood);
  EXPECT_EQ(s.Position(), far);
  EXPECT_EQ(s.Consume(1), nullptr);
  EXPECT_EQ(s.ErrorState(), AreaFileStream::kReadPastEnd);
}

TEST(AreaFileStreamTest, PeekNeitherMovesNorFails) {
  AreaFileStream s("abcdef");
  s.Seek(1);
  EXPECT_EQ(s.Peek(2, 3), "cde");
  EXPECT_EQ(s.Peek(6, 0), "");
  EXPECT_TRUE(s.Peek(4, 3).empty());   // runs past the end
  EXPECT_TRUE(s.Peek(-1, 1).empty());  // before the start
  EXPECT_TRUE(s.Peek(7, 0).empty());   // beyond the end
  EXPECT_EQ(s.Position(), 1);
  EXPECT_EQ(s.ErrorState(), AreaFileStream::kGood);
}

// The state taken from one moment of a stream puts it back exactly, a
// failure included.
TEST(AreaFileStreamTest, StateRestoresPositionAndFailure) {
  AreaFileStream s("abcdef");
  s.Seek(4);
  const AreaFileStream::State at4 = s.GetState();
  char buf[4];
  s.Read(buf, 4);  // fails
  const AreaFileStream::State failed = s.GetState();
  s.SetState(at4);
  EXPECT_EQ(s.ErrorState(), AreaFileStream::kGood);
  EXPECT_EQ(s.Position(), 4);
  s.Read(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  s.SetState(failed);
  EXPECT_EQ(s.ErrorState(), AreaFileStream::kReadPastEnd);
  EXPECT_EQ(s.Position(), -1);
}

}  // namespace
}  // namespace korvane
