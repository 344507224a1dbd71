// The Windows host's /w files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "os/host_windows_test_fixture.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;

// CreateOutput is asked for the name in another letter case than the file on disk, so the listing
// after Commit shows which spelling survives.
TEST_F(WindowsHostTest, OutputEndsLinesWithCrLfAndReplacesOnCommit) {
  WindowsHost host;
  Put("OUT.BAT", "old\r\n");
  {
    const std::unique_ptr<OutputFile> out = host.CreateOutput("out.bat");
    ASSERT_NE(out, nullptr);
    // The second line is split over two writes: each "\n" must become "\r\n" and the space before
    // it must stay.
    EXPECT_TRUE(out->Write("MAKEFB A \nMAKEFB B"));
    EXPECT_TRUE(out->Write(" \n"));
    EXPECT_EQ(Get("OUT.BAT"), "old\r\n");  // nothing visible yet
    EXPECT_TRUE(out->Commit());
  }
  EXPECT_EQ(Get("OUT.BAT"), "MAKEFB A \r\nMAKEFB B \r\n");
  // The name keeps the spelling of the file it replaced; no temporary file
  // stays behind.
  EXPECT_THAT(List(), ElementsAre("OUT.BAT"));

  // Without Commit the old file stays as it was.
  {
    const std::unique_ptr<OutputFile> out = host.CreateOutput("OUT.BAT");
    ASSERT_NE(out, nullptr);
    // Leaving the scope destroys the output uncommitted, which deletes its temporary file, so the
    // checks come after the brace.
    EXPECT_TRUE(out->Write("lost\n"));
  }
  EXPECT_EQ(Get("OUT.BAT"), "MAKEFB A \r\nMAKEFB B \r\n");
  EXPECT_THAT(List(), ElementsAre("OUT.BAT"));

  // With no folder to hold a temporary file and no existing file to fall back on, the answer is
  // null.
  EXPECT_EQ(host.CreateOutput("nodir\\out.bat"), nullptr);
}

TEST_F(WindowsHostTest, OutputOverADirectoryFailsAndLeavesIt) {
  WindowsHost host;
  fs::create_directory(dir_ / "OUT.BAT");
  {
    const std::unique_ptr<OutputFile> out = host.CreateOutput("OUT.BAT");
    // Null is one accepted refusal, a failing Commit the other; either way the folder must
    // survive.
    if (out != nullptr) {
      out->Write("x\n");
      EXPECT_FALSE(out->Commit());
    }
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "OUT.BAT"));
  EXPECT_THAT(List(), ElementsAre("OUT.BAT"));
}

TEST_F(WindowsHostTest, DevicesAreWrittenInPlace) {
  WindowsHost host;
  // No folder "sub" is created: the last component alone must select the device.
  for (const char* device : {"NUL", "nul", "sub\\NUL"}) {
    SCOPED_TRACE(device);
    const std::unique_ptr<OutputFile> out = host.CreateOutput(device);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Write("discarded\n"));
    EXPECT_TRUE(out->Commit());
  }
  EXPECT_THAT(List(), ElementsAre());
  EXPECT_EQ(host.OpenAppend("NUL"), nullptr);
}

}  // namespace
}  // namespace korvane
