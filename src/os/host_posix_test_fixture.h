// The fixture of the POSIX host's tests.
#ifndef KORVANE_OS_HOST_POSIX_TEST_FIXTURE_H_
#define KORVANE_OS_HOST_POSIX_TEST_FIXTURE_H_

#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "os/host_posix.h"
#include "os/host_test_files.h"

namespace korvane {

// Each test works in a fresh temporary folder, which is also the current
// directory while the test runs.
class PosixHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/korvane-host-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    // The real path is needed where /tmp is itself a symbolic link: the system reports the current
    // directory with links resolved, and tests compare that with dir_.
    char* real = ::realpath(tmpl, nullptr);
    ASSERT_NE(real, nullptr);
    dir_ = std::string(real) + "/";
    std::free(real);
    char* old = ::getcwd(nullptr, 0);
    ASSERT_NE(old, nullptr);
    old_cwd_ = old;
    std::free(old);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }

  void TearDown() override {
    // Steps out first, so that the process is not left in a deleted directory.
    ASSERT_EQ(::chdir(old_cwd_.c_str()), 0);
    RemoveTree(dir_);
  }

  static void RemoveTree(const std::string& path) {
    struct stat st;
    // lstat sees a symbolic link as a link, so it is unlinked and the tree it points to is left
    // alone; a looping link is removed the same way.
    if (::lstat(path.c_str(), &st) != 0) {
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      // List has read all names and closed the directory before anything is deleted, so removals
      // cannot disturb the scan.
      for (const std::string& e : List(path)) {
        std::string child = path;
        child += '/';
        child += e;
        RemoveTree(child);
      }
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

  // The entries of a directory, sorted.
  static std::vector<std::string> List(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) {
      return names;
    }
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      // Keeping these would send RemoveTree round in the same folder and up into its parent.
      if (n != "." && n != "..") {
        names.push_back(n);
      }
    }
    ::closedir(d);
    // readdir gives no fixed order; sorting by bytes lets tests use ElementsAre, with "NEW.BAT"
    // before "Rebuild.Bat".
    std::sort(names.begin(), names.end());
    return names;
  }

  void Put(const std::string& rel, const std::string& bytes) {
    PutFile(dir_ + rel, bytes);
  }

  void MakeDir(const std::string& rel) {
    ASSERT_EQ(::mkdir((dir_ + rel).c_str(), 0777), 0) << rel;
  }

  std::optional<std::string> Get(const std::string& rel) {
    return GetFile(dir_ + rel);
  }

  PosixHost MakeHost() {
    // Static, so the argument pointers stay valid after this returns.
    static char arg0[] = "korvane";
    static char* argv[] = {arg0, nullptr};
    return {1, argv};
  }

  // Absolute and ending in '/', so a relative name can be appended directly.
  std::string dir_;
  std::string old_cwd_;
};

}  // namespace korvane

#endif  // KORVANE_OS_HOST_POSIX_TEST_FIXTURE_H_
