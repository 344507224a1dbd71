// The POSIX host's child programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "os/host_posix_test_fixture.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;

// Runs real programs through StartChild and checks which words they receive, how their end is
// reported and where their output lands. The ARGV_RECORDER program is steered by the first words
// of the tail: it records its arguments, exits with a code, ends by a signal or prints. What a
// child leaves behind is read back from dir_.
class StartChildTest : public PosixHostTest {};

TEST_F(StartChildTest, TailReachesChildAsSeparateLiteralWords) {
  PosixHost host = MakeHost();
  const std::string record = dir_ + "argv";
  const ChildResult r = host.StartChild(
      ARGV_RECORDER, "--write-args " + record +
                         "  -P  A;touch X $(reboot) `id` 'q' \"d\" *  a|b>c  ");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  const std::optional<std::string> got = Get("argv");
  ASSERT_TRUE(got.has_value());
  std::vector<std::string> words;
  std::stringstream ss(*got);
  // The record ends each word with a NUL, so a word would keep blanks or newlines if it had them.
  for (std::string w; std::getline(ss, w, '\0');) {
    words.push_back(w);
  }
  EXPECT_THAT(words, ElementsAre("-P", "A;touch", "X", "$(reboot)", "`id`",
                                 "'q'", "\"d\"", "*", "a|b>c"));
  // Nothing was run by a shell: no file X and no file c.
  EXPECT_THAT(List(dir_), ElementsAre("argv"));
}

TEST_F(StartChildTest, ExitCodesPassThrough) {
  PosixHost host = MakeHost();
  ChildResult r = host.StartChild(ARGV_RECORDER, "--exit 7");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 7);
  // 255 is the largest code that WEXITSTATUS can give, as it keeps eight bits.
  r = host.StartChild(ARGV_RECORDER, "--exit 255");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.signal_name, "");
  r = host.StartChild(ARGV_RECORDER, "--signal 15");
  EXPECT_TRUE(r.started);
  // Death by a signal is folded into the exit code: 128 + 15 gives 143.
  EXPECT_EQ(r.exit_code, 128 + SIGTERM);
  EXPECT_EQ(r.signal_name, ::strsignal(SIGTERM));
}

TEST_F(StartChildTest, BareNameIsSearchedAlongPath) {
  PosixHost host = MakeHost();
  // Without a '/' the name goes to posix_spawnp, which does the PATH search.
  ChildResult r = host.StartChild("false", "");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 1);
  r = host.StartChild("true", "ignored words");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(StartChildTest, ProgramThatCannotStartIsReported) {
  Put("not-executable", "#!/bin/sh\nexit 0\n");
  PosixHost host = MakeHost();
  // Each with the system's own reason.
  const struct {
    std::string program;
    // The errno whose strerror text must come back as the reason; for the empty name StartChild
    // supplies ENOENT itself, before any spawn.
    int err;
  } cases[] = {{"korvane-no-such-program-here", ENOENT},
               {dir_ + "missing", ENOENT},
               {dir_ + "not-executable", EACCES},
               {"", ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const ChildResult r = host.StartChild(c.program, "A");
    EXPECT_FALSE(r.started);
    // As root a file without execute bits is still refused by exec.
    EXPECT_EQ(r.reason, std::strerror(c.err));
  }
  // A bare name is searched along PATH only, never in the current
  // directory (unless PATH names it).
  ASSERT_EQ(::chmod((dir_ + "not-executable").c_str(), 0755), 0);
  const char* old_path = std::getenv("PATH");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved_path = old_path != nullptr ? old_path : "";
  ASSERT_EQ(::setenv("PATH", "/usr/bin:/bin", 1), 0);
  EXPECT_FALSE(host.StartChild("not-executable", "").started);
  ASSERT_EQ(::setenv("PATH", dir_.c_str(), 1), 0);
  EXPECT_TRUE(host.StartChild("not-executable", "").started);
  ASSERT_EQ(::setenv("PATH", saved_path.c_str(), 1), 0);
  // The '/' makes this a path, so PATH plays no part.
  EXPECT_TRUE(host.StartChild("./not-executable", "").started);
}

TEST_F(StartChildTest, OutputWrittenBeforeComesFirst) {
  PosixHost host = MakeHost();
  // Empties the buffer while descriptor 1 is still the real output, or earlier text would land in
  // the file.
  std::fflush(stdout);
  const int saved = ::dup(1);
  ASSERT_GE(saved, 0);
  const int fd =
      ::open((dir_ + "stdout").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0666);
  // A failed open leaves nothing to close.
  // cppcheck-suppress resourceLeak
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::dup2(fd, 1), 1);
  ::close(fd);
  host.Write("Starting child\n");
  // The child inherits the redirected descriptor 1. Without the flush in StartChild, "Starting
  // child" could still sit in this process's buffer and land after "from-child".
  const ChildResult r = host.StartChild(ARGV_RECORDER, "--print from-child");
  host.Write("after\n");
  // Must come before descriptor 1 is restored, or "after" could miss the file.
  std::fflush(stdout);
  ASSERT_EQ(::dup2(saved, 1), 1);
  ::close(saved);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(Get("stdout"), "Starting child\nfrom-child\nafter\n");
}

}  // namespace
}  // namespace korvane
