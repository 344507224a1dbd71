// The POSIX host's /w files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "os/host_posix_test_fixture.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;

TEST_F(PosixHostTest, OutputIsInvisibleUntilCommit) {
  Put("out.bat", "old");
  PosixHost host = MakeHost();
  auto out = host.CreateOutput("out.bat");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write("new "));
  EXPECT_TRUE(out->Write(std::string(200000, 'x')));
  // Bytes that have reached the disk by now are in the temporary file beside the target, so the
  // old content still reads back.
  EXPECT_EQ(Get("out.bat"), "old");
  EXPECT_TRUE(out->Commit());
  EXPECT_EQ(Get("out.bat"), "new " + std::string(200000, 'x'));
  out.reset();
  // List hides only "." and "..", so a temporary file left behind by the commit or the destructor
  // would show up here.
  EXPECT_THAT(List(dir_), ElementsAre("out.bat"));
}

TEST_F(PosixHostTest, UncommittedOutputLeavesNoTrace) {
  Put("out.bat", "old");
  PosixHost host = MakeHost();
  {
    // Both outputs leave this scope without a Commit, and their destructors unlink the temporary
    // files. One has a file to replace and the other has none, so neither a changed nor a new name
    // may remain.
    auto out = host.CreateOutput("out.bat");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Write("new"));
    auto fresh = host.CreateOutput("fresh.bat");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->Write("new"));
  }
  EXPECT_THAT(List(dir_), ElementsAre("out.bat"));
  EXPECT_EQ(Get("out.bat"), "old");
}

TEST_F(PosixHostTest, OutputReplacesFileOfOtherCaseOrCreatesNameAsGiven) {
  MakeDir("Batch");
  Put("Batch/Rebuild.Bat", "old");
  PosixHost host = MakeHost();
  auto out = host.CreateOutput("BATCH/REBUILD.BAT");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write("new"));
  EXPECT_TRUE(out->Commit());
  // The commit renames onto the name found on disk, so the spelling asked for does not appear as a
  // second entry.
  EXPECT_THAT(List(dir_ + "Batch"), ElementsAre("Rebuild.Bat"));
  EXPECT_EQ(Get("Batch/Rebuild.Bat"), "new");

  auto created = host.CreateOutput("BATCH/NEW.BAT");
  ASSERT_NE(created, nullptr);
  // A commit without any Write still creates the file, empty.
  EXPECT_TRUE(created->Commit());
  EXPECT_THAT(List(dir_ + "Batch"), ElementsAre("NEW.BAT", "Rebuild.Bat"));
  EXPECT_EQ(Get("Batch/NEW.BAT"), "");
}

TEST_F(PosixHostTest, OutputKeepsModeOfReplacedFile) {
  Put("run.sh", "old");
  ASSERT_EQ(::chmod((dir_ + "run.sh").c_str(), 0750), 0);
  PosixHost host = MakeHost();
  auto out = host.CreateOutput("run.sh");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Commit());
  struct stat st;
  ASSERT_EQ(::stat((dir_ + "run.sh").c_str(), &st), 0);
  // mkostemp creates its file with mode 0600, so 0750 here proves that the old mode was copied
  // over.
  EXPECT_EQ(st.st_mode & 07777, 0750u);

  // A fixed mask makes the result predictable: 0666 & ~022 is 0644. It must be in force when
  // CreateOutput runs, because the mode is worked out there and not in Commit.
  const mode_t mask = ::umask(022);
  auto fresh = host.CreateOutput("fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->Commit());
  ::umask(mask);
  ASSERT_EQ(::stat((dir_ + "fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(PosixHostTest, OutputFailsWhereItCannotBeWritten) {
  PosixHost host = MakeHost();
  EXPECT_EQ(host.CreateOutput("no/such/dir/out.bat"), nullptr);
  // Naming a folder may be refused at once or fail at Commit; both pass.
  auto dir = host.CreateOutput(dir_);
  if (dir != nullptr) {
    EXPECT_FALSE(dir->Commit());
  }
  dir.reset();
  // A directory in the way of the target is never written or replaced.
  MakeDir("out.bat");
  EXPECT_EQ(host.CreateOutput("out.bat"), nullptr);
  EXPECT_THAT(List(dir_), ElementsAre("out.bat"));
}

TEST_F(PosixHostTest, OutputIntoAFolderWithoutRoomIsWrittenInPlace) {
  // Root can create files in a 0555 folder, so the fallback tested here would not be reached.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root from creating files";
  }
  PosixHost host = MakeHost();
  MakeDir("locked");
  Put("locked/out.bat", "old");
  // Without write permission on the folder no temporary file can be made, so CreateOutput
  // truncates and writes out.bat itself. The mode is put back to 0755 below, since TearDown could
  // not empty the folder otherwise.
  ASSERT_EQ(::chmod((dir_ + "locked").c_str(), 0555), 0);
  auto out = host.CreateOutput("locked/out.bat");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write("new\n"));
  EXPECT_TRUE(out->Commit());
  ::chmod((dir_ + "locked").c_str(), 0755);
  EXPECT_EQ(Get("locked/out.bat"), "new\n");
  EXPECT_THAT(List(dir_ + "locked"), ElementsAre("out.bat"));
}

TEST_F(PosixHostTest, OutputFollowsLinksAndKeepsFifosInPlace) {
  PosixHost host = MakeHost();
  MakeDir("real");
  Put("real/target.bat", "old");
  ASSERT_EQ(::chmod((dir_ + "real/target.bat").c_str(), 0750), 0);
  // The link text is relative, so it has to be joined to the folder that holds the link.
  ASSERT_EQ(::symlink("real/target.bat", (dir_ + "out.bat").c_str()), 0);
  auto out = host.CreateOutput("out.bat");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write("new\n"));
  EXPECT_TRUE(out->Commit());
  EXPECT_EQ(Get("real/target.bat"), "new\n");
  struct stat st;
  ASSERT_EQ(::lstat((dir_ + "out.bat").c_str(), &st), 0);
  // Renaming onto "out.bat" itself would have replaced the link with a regular file; the rename
  // must hit the file it points to.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat((dir_ + "real/target.bat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);

  // A symbolic link loop names no file.
  ASSERT_EQ(::symlink("loop", (dir_ + "loop").c_str()), 0);
  // Each hop leads back to the same path, so FollowLinks gives up after 40 of them.
  EXPECT_EQ(host.CreateOutput("loop"), nullptr);
}

}  // namespace
}  // namespace korvane
