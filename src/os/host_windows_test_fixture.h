// The fixture of the Windows host's tests.
#ifndef KORVANE_OS_HOST_WINDOWS_TEST_FIXTURE_H_
#define KORVANE_OS_HOST_WINDOWS_TEST_FIXTURE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "os/host_test_files.h"
#include "os/host_windows.h"
#include "os/windows_api.h"

namespace korvane {

namespace fs = std::filesystem;

// Folds only A to Z and leaves other bytes alone, so paths can be compared without regard to ASCII
// case.
inline std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

// Restores an environment variable when it goes.
class ScopedEnv {
 public:
  // Keeps the pointer to name, not a copy, so the text must outlive this object.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    char buf[32767];
    const DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    if (n > 0 && n < sizeof buf) {
      old_ = std::string(buf, n);
    }
    SetEnvironmentVariableA(name, value.c_str());
  }
  ~ScopedEnv() {
    // A null value deletes the variable, which puts back one that was not set before.
    SetEnvironmentVariableA(name_, old_ ? old_->c_str() : nullptr);
  }
  // A copy would restore the old value a second time, when it goes.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Each test works in a fresh temporary folder, which is also the current
// directory while the test runs.
class WindowsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() /
             ("korvane-host-test-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    // Read only after the change of directory, since it asks the system for the current one.
    dir_text_ = CurrentDirectoryText();
  }

  void TearDown() override {
    // Windows does not remove a folder that is a process's current directory, so the test leaves
    // it first.
    fs::current_path(old_cwd_);
    std::error_code ec;
    // With an error code, a failed clean-up does not throw.
    fs::remove_all(dir_, ec);
  }

  // The current directory as the system gives it, ending in '\'.
  static std::string CurrentDirectoryText() {
    char buf[MAX_PATH * 4];
    const DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    std::string dir(buf, n);
    // A drive root such as "C:\" already ends in a backslash; other folders do not.
    if (dir.back() != '\\') {
      dir += '\\';
    }
    return dir;
  }

  void Put(const std::string& rel, const std::string& bytes) {
    PutFile(dir_ / rel, bytes);
  }

  std::optional<std::string> Get(const std::string& rel) {
    return GetFile(dir_ / rel);
  }

  std::vector<std::string> List() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    // The iterator promises no order, and tests compare the names in sequence.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The arguments the recorder received, read back from its file.
  std::vector<std::string> Recorded(const std::string& rel) {
    std::vector<std::string> args;
    const std::optional<std::string> bytes = Get(rel);
    if (!bytes) {
      return args;
    }
    std::size_t start = 0;
    while (start < bytes->size()) {
      const std::size_t nul = bytes->find('\0', start);
      // Each NUL ends one argument, so "a\0\0b\0" gives "a", "" and "b".
      args.push_back(bytes->substr(start, nul - start));
      start = nul + 1;
    }
    return args;
  }

  fs::path dir_;
  std::string dir_text_;
  fs::path old_cwd_;
};

}  // namespace korvane

#endif  // KORVANE_OS_HOST_WINDOWS_TEST_FIXTURE_H_
