/*
 * Exercises the in-memory host itself: how names resolve, when output becomes visible and how
 * scripted faults appear to a caller. Each test builds its own host and seeds files; where stored
 * bytes matter it looks with FileBytes, which matches names exactly and so shows under which
 * spelling something was stored. Within a test the order counts, since files, faults and held
 * locks carry over from step to step.
 */
#include "os/fake_host.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

// The stored files are looked up by the case-folded rule, relative paths
// from cwd_; a directory of stored files is no file itself.
TEST(FakeHostTest, ResolvesLikeTheRealHost) {
  FakeHost host;
  host.AddFile("/work/area.lst", "lower");
  host.AddFile("Area.Lst", "mixed");  // relative: below cwd_
  host.AddFile("/srv/Logs/Tic/Tosser.Log", "log");
  host.AddFile("/srv/LOGS/other", "");
  EXPECT_EQ(host.ReadWholeFile("area.lst"), "lower");
  EXPECT_EQ(host.ReadWholeFile("AREA.LST"), "mixed");  // first in byte order
  // There is no exact "logs", and "LOGS" < "Logs" in byte order, so "LOGS" is taken. It holds only
  // "other", and the search does not go back to try "Logs".
  EXPECT_EQ(host.Resolve("/srv/logs/TIC/TOSSER.LOG"), std::nullopt);
  EXPECT_EQ(host.Resolve("/srv/Logs/tic/../TIC/tosser.log"),
            "/srv/Logs/Tic/Tosser.Log");
  EXPECT_EQ(host.OpenInput("/srv/logs"), nullptr);
  // "other" is a stored file, so nothing can lie below it.
  EXPECT_EQ(host.Resolve("/srv/logs/other/x"), std::nullopt);
  EXPECT_EQ(host.LocateFile("TOSSER.LOG", {"/nowhere", "/srv/Logs/tic/"}),
            "/srv/Logs/Tic/Tosser.Log");
}

TEST(FakeHostTest, OutputReplacesOtherCaseAndCommitsOnly) {
  FakeHost host;
  host.AddFile("/work/Batch/Rebuild.Bat", "old");
  auto out = host.CreateOutput("BATCH/REBUILD.BAT");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->Write("new"));
  // The new bytes are still in the output object alone.
  EXPECT_EQ(*host.FileBytes("/work/Batch/Rebuild.Bat"), "old");
  EXPECT_TRUE(out->Commit());
  EXPECT_EQ(*host.FileBytes("/work/Batch/Rebuild.Bat"), "new");
  EXPECT_EQ(host.FileBytes("/work/BATCH/REBUILD.BAT"), nullptr);

  // No stored file lies below /tmp, so the directory is taken as given; a commit without any Write
  // then stores an empty file.
  auto fresh = host.CreateOutput("/tmp/Out.Bat");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->Commit());
  EXPECT_EQ(*host.FileBytes("/tmp/Out.Bat"), "");
  EXPECT_EQ(host.CreateOutput(""), nullptr);
}

TEST(FakeHostTest, FailWritesToTakesAnyFormOfThePath) {
  FakeHost host;
  host.AddFile("/work/tosser.log", "x");
  host.FailWritesTo("./tosser.log");
  host.FailWritesTo("/work/out.bat");
  auto log = host.OpenAppend("TOSSER.LOG");
  ASSERT_NE(log, nullptr);
  EXPECT_FALSE(log->Append("y"));
  auto out = host.CreateOutput("out.bat");
  // A marked path still gets an output object; the failure comes with the first Write.
  ASSERT_NE(out, nullptr);
  EXPECT_FALSE(out->Write("z"));
  EXPECT_FALSE(out->Commit());
  EXPECT_EQ(host.FileBytes("/work/out.bat"), nullptr);
}

TEST(FakeHostTest, AppendFile) {
  FakeHost host;
  EXPECT_EQ(host.OpenAppend("missing"), nullptr);
  EXPECT_EQ(host.FileBytes("missing"), nullptr);
  host.AddFile("log", "abc\x1a");
  auto log = host.OpenAppend("log");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->Size(), 4);
  std::string got;
  EXPECT_TRUE(log->ReadAt(3, 10, &got));
  EXPECT_EQ(got, "\x1a");
  // Offset 4 is the end of the four bytes: success, with nothing read.
  EXPECT_TRUE(log->ReadAt(4, 1, &got));
  EXPECT_EQ(got, "");
  EXPECT_TRUE(log->Truncate(3));
  EXPECT_TRUE(log->Append("\r\nKVR\r\n"));
  EXPECT_EQ(*host.FileBytes("/work/log"), "abc\r\nKVR\r\n");
}

// The faults a test can script: read errors at an offset, a full disk, and
// another run holding a lock.
TEST(FakeHostTest, ScriptedFaults) {
  FakeHost host;
  host.AddFile("/work/tick.log", "0123456789");
  // The file has to be stored first, as FailReadsOf turns TICK.LOG into the stored name at the
  // time of the call.
  host.FailReadsOf("TICK.LOG", 4);
  auto in = host.OpenInput("tick.log");
  ASSERT_NE(in, nullptr);
  char buf[16];
  EXPECT_EQ(in->Read(buf, sizeof buf), 4u);
  EXPECT_FALSE(in->Failed());
  // The bytes before the fault came back as a short read; only this next call runs into it and
  // makes Failed true.
  EXPECT_EQ(in->Read(buf, sizeof buf), 0u);
  EXPECT_TRUE(in->Failed());
  ReadStatus status = ReadStatus::kOk;
  EXPECT_EQ(host.ReadWholeFile("tick.log", &status), std::nullopt);
  EXPECT_EQ(status, ReadStatus::kReadFailed);
  host.FailReadsOf("TICK.LOG", kNever);

  host.LimitFileSize("tick.log", 13);
  auto log = host.OpenAppend("tick.log");
  ASSERT_NE(log, nullptr);
  EXPECT_FALSE(log->Append("abcdef"));  // only "abc" fits
  EXPECT_EQ(*host.FileBytes("/work/tick.log"), "0123456789abc");

  EXPECT_EQ(host.FileIdentity("TICK.LOG"), host.FileIdentity("tick.log"));
  EXPECT_EQ(host.FileIdentity("none"), std::nullopt);

  LockResult held = host.LockFile("TICK.LOG", Host::LockMode::kTryOnce);
  EXPECT_EQ(held.state, LockState::kHeld);
  EXPECT_EQ(host.LockFile("tick.log", Host::LockMode::kWait).state,
            LockState::kBusy);
  // Frees the path; otherwise the kWait call below would find it busy through this host's own
  // lock.
  held.lock.reset();
  host.other_run = FakeHost::OtherRun::kReleasesItSoon;
  EXPECT_EQ(host.LockFile("tick.log", Host::LockMode::kTryOnce).state,
            LockState::kBusy);
  EXPECT_EQ(host.LockFile("tick.log", Host::LockMode::kWait).state,
            LockState::kHeld);
  EXPECT_EQ(host.LockFile("none", Host::LockMode::kTryOnce).state,
            LockState::kNotFound);
}

}  // namespace
}  // namespace korvane
