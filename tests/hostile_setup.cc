// The helpers that make the hostile inputs: seeded random bytes, the
// standard log, and files held open, pipes, links and directories where a
// file belongs.
#if defined(_WIN32)
#include "os/windows_api.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "hostile_cases.h"

namespace korvane::e2e {

namespace fs = std::filesystem;

std::string RandomBytes(std::size_t n, std::uint64_t seed, bool no_ctrl_z) {
  std::mt19937_64 gen(seed);
  std::string s(n, '\0');
  std::size_t i = 0;
  while (i < n) {
    std::uint64_t v = gen();
    for (int k = 0; k < 8 && i < n; ++k, ++i) {
      char c = static_cast<char>(v & 0xFF);
      v >>= 8;
      if (no_ctrl_z && c == '\x1a') {
        c = 'Z';
      }
      s[i] = c;
    }
  }
  return s;
}

const std::string kLog =
    "+ 18 Dec 22:41:07 SEAL Begin, SEAL/TIC processor v2.10\r\n"
    "! 18 Dec 22:41:08 SEAL ACCEPTING NODELIST.Z51 from 2:250/1 "
    "D:\\FILES\\NODELIST\\\r\n"
    ": 18 Dec 22:45:30 KVR  Korvane : 1 areas processed\r\n"
    "! 19 Dec 03:12:45 SEAL ACCEPTING FNEWS351.ZIP from 2:250/1 "
    "D:\\FILES\\NEWS\\\r\n"
    "! 19 Dec 03:12:46 SEAL ACCEPTING LOST.ZIP from 2:250/1 "
    "D:\\NOWHERE\\\r\n"
    "! 19 Dec 03:12:47 SEAL ACCEPTING UTIL.ZIP from 2:250/1 "
    "D:\\FILES\\UTILS\\\r\n";

#if defined(_WIN32)
namespace {

// The files a case holds open without sharing: named by its setup, opened
// just before the run (after the log was read) and closed after it.
std::vector<std::string>& ToHold() {
  static std::vector<std::string> names;
  return names;
}

std::vector<HANDLE>& Held() {
  static std::vector<HANDLE> held;
  return held;
}

}  // namespace

void HoldWithoutSharing(const TempDir&, const std::string& name) {
  ToHold().push_back(name);
}

void HoldNamed(const TempDir& dir) {
  for (const std::string& name : ToHold()) {
    const HANDLE h = CreateFileW((dir.Path() / name).wstring().c_str(),
                                 GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    Held().push_back(h);
  }
  ToHold().clear();
}

void ReleaseHeld() {
  for (const HANDLE h : Held()) {
    CloseHandle(h);
  }
  Held().clear();
}

void MakeFifo(const TempDir&, const std::string&) {}
void MakeLink(const TempDir&, const std::string&, const std::string&) {}
#else
void HoldWithoutSharing(const TempDir&, const std::string&) {}
void HoldNamed(const TempDir&) {}
void ReleaseHeld() {}

void MakeFifo(const TempDir& dir, const std::string& name) {
  fs::remove(dir.Path() / name);
  ASSERT_EQ(::mkfifo((dir.Path() / name).c_str(), 0644), 0);
}

// name becomes a symbolic link to target (a device that never ends, or the
// link itself, which makes a loop).
void MakeLink(const TempDir& dir, const std::string& name,
              const std::string& target) {
  fs::remove(dir.Path() / name);
  fs::create_symlink(target == "loop" ? (dir.Path() / name).string() : target,
                     dir.Path() / name);
}
#endif

void MakeDirectory(const TempDir& dir, const std::string& name) {
  fs::remove(dir.Path() / name);
  fs::create_directory(dir.Path() / name);
}

}  // namespace korvane::e2e
