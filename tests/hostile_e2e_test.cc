// The built program on the damaged and hostile inputs of the case table:
// every run must end by itself, without a signal, with its documented exit
// code, and must leave the earlier bytes of the tosser log as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e_harness.h"
#include "hostile_cases.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using testing::Contains;

// The earlier bytes that a completion entry must keep: all but the Ctrl-Z
// marks at the very end, which the entry replaces.
std::string KeptPrefix(const std::string& log) {
  std::size_t end = log.size();
  while (end > 0 && log[end - 1] == '\x1a') {
    --end;  // only the final end marks are replaced
  }
  return log.substr(0, end);
}

class HostileInputTest : public testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    dir_.Write("korvane.ini", "Command=makefb\nMaxAreas=5\n");
    dir_.Write("RUNFB.DAT", "NEWS UTILS\r\n");
    dir_.Write("SEAL.LOG", kLog);
    dir_.Write("AREA.DAT", Fixture("dos-style/Area.Dat"));
    dir_.Write("FAREA.DAT", Fixture("dos-style/FArea.Dat"));
  }

  TempDir dir_;
};

TEST_P(HostileInputTest, EndsCleanlyAndKeepsTheLog) {
  const HostileCase& c = GetParam();
#if !defined(_WIN32)
  if (c.needs_non_root && ::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not stop root from reading";
  }
#endif
  c.setup(dir_);
  const fs::path log_path = dir_.Path() / "SEAL.LOG";
  const bool log_is_file = fs::is_regular_file(log_path);
  std::string before;
  if (log_is_file) {
    // Read it also where the case took the permission away.
    const fs::perms perms = fs::status(log_path).permissions();
    fs::permissions(log_path, fs::perms::owner_read, fs::perm_options::add);
    before = dir_.Read("SEAL.LOG");
    fs::permissions(log_path, perms);
  }

  RunOptions options;
  options.timeout = kTimeout;
  HoldNamed(dir_);
  const RunResult r = RunProgram(dir_.Path(), c.args, options);
  ReleaseHeld();

  ASSERT_FALSE(r.timed_out) << "still running after the timeout";
  ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.exit_code, c.exit_code) << r.out.substr(0, 4000) << r.err;
  EXPECT_EQ(Lines(r.out).at(0), "Korvane V1.2");
  if (c.exit_code == 0) {
    EXPECT_THAT(Lines(r.out), Contains("Done."));
  }

  // Restore the permissions before reading the log back.
  if (log_is_file) {
    fs::permissions(log_path, fs::perms::owner_all, fs::perm_options::add);
  }
  const std::string after = log_is_file ? dir_.Read("SEAL.LOG") : "";
  const std::string kept = KeptPrefix(before);
  switch (c.log) {
    case LogAfter::kUnchanged:
      EXPECT_TRUE(after == before) << "the log changed";
      break;
    case LogAfter::kEntryAppended: {
      ASSERT_GT(after.size(), kept.size());
      EXPECT_TRUE(after.compare(0, kept.size(), kept) == 0)
          << "earlier bytes of the log changed";
      std::string entry = after.substr(kept.size());
      if (!kept.empty() && kept.back() != '\r' && kept.back() != '\n') {
        ASSERT_EQ(entry.substr(0, 2), "\r\n");
        entry.erase(0, 2);
      }
      // std::regex: GoogleTest's own on Windows knows no bracket classes.
      static const std::regex kEntry(
          ": [0-9][0-9] [A-Z][a-z][a-z] "
          "[0-9][0-9]:[0-9][0-9]:[0-9][0-9] KVR  Korvane : "
          "[0-9]+ areas processed\r\n");
      EXPECT_TRUE(std::regex_match(entry, kEntry)) << entry;
      break;
    }
    case LogAfter::kPrefixKept:
      EXPECT_TRUE(after.compare(0, kept.size(), kept) == 0)
          << "earlier bytes of the log changed";
      break;
    case LogAfter::kNotAFile:
      EXPECT_FALSE(fs::is_regular_file(log_path));
      EXPECT_TRUE(fs::exists(log_path));
      break;
  }
}

// The cases of this host.
std::vector<HostileCase> HostCases() {
  std::vector<HostileCase> cases;
  for (HostileCase& c : Cases()) {
    if (c.on != (kWindows ? On::kPosix : On::kWindowsOnly)) {
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Damaged, HostileInputTest,
                         testing::ValuesIn(HostCases()),
                         [](const testing::TestParamInfo<HostileCase>& c) {
                           return std::string(c.param.name);
                         });
}  // namespace
}  // namespace korvane::e2e
