// The built program on damaged and hostile inputs: truncated and random
// area files, empty files, directories and pipes where files belong, logs of
// random bytes and of megabyte lines, NUL bytes, a configuration whose
// values refer to each other in a ring, and command lines of thousands of
// arguments or of huge ones. Windows has no FIFOs or symbolic links to
// devices; there the device NUL and files held open without sharing take
// their place. Every run must end by itself, without a signal,
// with its documented exit code, and must leave the earlier bytes of the
// tosser log as they were: the completion entry only ever adds a line
// (replacing no more than the Ctrl-Z marks at the log's very end).
//
// The big inputs are made here from a seeded generator, never checked in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "os/windows_api.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_harness.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using namespace std::string_literals;
using testing::Contains;
using testing::HasSubstr;

// Generous: the slowest case takes a few seconds under the sanitizers.
constexpr std::chrono::milliseconds kTimeout{120'000};

// n bytes from a generator seeded with seed; with no_ctrl_z, Ctrl-Z (which
// would end the input early) becomes another byte.
std::string RandomBytes(std::size_t n, std::uint64_t seed,
                        bool no_ctrl_z = false) {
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

// The tosser log of every case unless the case replaces it: an earlier
// completion entry, files for known areas, and one for a directory that no
// area claims (whose lookup scans the whole area file).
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

// The earlier bytes that a completion entry must keep: all but the Ctrl-Z
// marks at the very end, which the entry replaces.
std::string KeptPrefix(const std::string& log) {
  std::size_t end = log.size();
  while (end > 0 && log[end - 1] == '\x1a') {
    --end;  // only the final end marks are replaced
  }
  return log.substr(0, end);
}

enum class LogAfter {
  kUnchanged,      // byte for byte as before the run
  kEntryAppended,  // the kept prefix, then one completion entry
  kPrefixKept,     // the kept prefix, perhaps followed by an entry
  kNotAFile,       // the log is no regular file; it must stay what it is
};

// The hosts a case runs on.
enum class On { kBoth, kPosix, kWindows };

struct HostileCase {
  const char* name;
  // Changes the standard board (korvane.ini, RUNFB.DAT, SEAL.LOG, AREA.DAT,
  // FAREA.DAT) in dir.
  std::function<void(const TempDir& dir)> setup;
  std::vector<std::string> args;
  int exit_code;
  LogAfter log;
  bool needs_non_root = false;
  On on = On::kBoth;
};

// Test names and failure messages show a case by its name.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kArgs3x = {"RUNFB.DAT", "/wOUT.BAT", "/TNSEAL",
                                          "/TLSEAL.LOG", "/AFAREA.DAT"};
const std::vector<std::string> kArgs2x = {"RUNFB.DAT", "/wOUT.BAT", "/TNSEAL",
                                          "/TLSEAL.LOG", "/AAREA.DAT"};

std::vector<std::string> With(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> Replace(std::vector<std::string> args,
                                 std::size_t index, std::string arg) {
  args[index] = std::move(arg);
  return args;
}

#if defined(_WIN32)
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

void HoldWithoutSharing(const TempDir&, const std::string& name) {
  ToHold().push_back(name);
}

void HoldNamed(const TempDir& dir) {
  for (const std::string& name : ToHold()) {
    const HANDLE h = CreateFileW((dir.path() / name).wstring().c_str(),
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
  fs::remove(dir.path() / name);
  ASSERT_EQ(::mkfifo((dir.path() / name).c_str(), 0644), 0);
}

// name becomes a symbolic link to target (a device that never ends, or the
// link itself, which makes a loop).
void MakeLink(const TempDir& dir, const std::string& name,
              const std::string& target) {
  fs::remove(dir.path() / name);
  fs::create_symlink(target == "loop" ? (dir.path() / name).string() : target,
                     dir.path() / name);
}
#endif

auto Hold(std::string name) {
  return [name = std::move(name)](const TempDir& d) {
    HoldWithoutSharing(d, name);
  };
}

void MakeDirectory(const TempDir& dir, const std::string& name) {
  fs::remove(dir.path() / name);
  fs::create_directory(dir.path() / name);
}

auto WriteFile(std::string name, std::function<std::string()> bytes) {
  return [name = std::move(name), bytes = std::move(bytes)](const TempDir& d) {
    d.Write(name, bytes());
  };
}

// i as five digits: names made from it sort in the order they are made, so
// a sorted list takes each at its end (quick also under the sanitizers).
std::string Five(int i) {
  std::string s = std::to_string(i);
  return std::string(5 - s.size(), '0') + s;
}

// A Windows command line holds at most 32,767 characters, so the command
// lines there are smaller.
std::vector<std::string> ThousandsOfArguments() {
  const std::size_t count = kWindows ? 4'000 : 10'000;
  std::vector<std::string> args = kArgs3x;
  for (int i = 0; args.size() < count; ++i) {
    args.push_back(i % 2 == 0 ? "/X" + std::to_string(i) : "word");
  }
  return args;
}

const std::string kHuge(kWindows ? 8'000 : 100'000, 'h');

std::vector<HostileCase> Cases() {
  return {
      {"Baseline", [](const TempDir&) {}, kArgs3x, 0, LogAfter::kEntryAppended},
      {"Baseline2x", [](const TempDir&) {}, kArgs2x, 0,
       LogAfter::kEntryAppended},

      // The area list file.
      {"AreaListEmpty", WriteFile("RUNFB.DAT", [] { return ""; }), kArgs3x, 0,
       LogAfter::kEntryAppended},
      {"AreaListMissing",
       [](const TempDir& d) { fs::remove(d.path() / "RUNFB.DAT"); }, kArgs3x, 2,
       LogAfter::kUnchanged},
      {"AreaListIsADirectory",
       [](const TempDir& d) { MakeDirectory(d, "RUNFB.DAT"); }, kArgs3x, 2,
       LogAfter::kUnchanged},
      {"AreaListIsAPipeWithoutWriter",
       [](const TempDir& d) { MakeFifo(d, "RUNFB.DAT"); }, kArgs3x, 2,
       LogAfter::kUnchanged, false, On::kPosix},
      {"AreaListIsEndlessDevice",
       [](const TempDir& d) { MakeLink(d, "RUNFB.DAT", "/dev/zero"); }, kArgs3x,
       2, LogAfter::kUnchanged, false, On::kPosix},
      {"AreaListIsASymlinkLoop",
       [](const TempDir& d) { MakeLink(d, "RUNFB.DAT", "loop"); }, kArgs3x, 2,
       LogAfter::kUnchanged, false, On::kPosix},
      {"AreaListUnreadable",
       [](const TempDir& d) {
         fs::permissions(d.path() / "RUNFB.DAT", fs::perms::none);
       },
       kArgs3x, 2, LogAfter::kUnchanged, /*needs_non_root=*/true, On::kPosix},
      {"AreaListRandomBytes",
       WriteFile("RUNFB.DAT",
                 [] { return RandomBytes(std::size_t{256} * 1024, 1, true); }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      {"AreaListMegabyteLines",
       WriteFile("RUNFB.DAT",
                 [] {
                   return std::string(1 << 20, 'A') + " NEWS\r\n" +
                          std::string(1 << 20, ' ') + "UTILS\n" +
                          std::string(1 << 20, 'B');
                 }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      {"AreaListNulBytes",
       WriteFile("RUNFB.DAT",
                 [] { return "NE\0WS \0 UT\0\0ILS\r\n\0\0\0\n"s; }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      {"AreaListOfMoreDifferentNamesThanTheListHolds",
       WriteFile("RUNFB.DAT",
                 [] {
                   std::string s;
                   for (int i = 0; i < 16'381; ++i) {
                     s += "A" + Five(i) + (i % 10 == 9 ? "\n" : " ");
                   }
                   return s;
                 }),
       kArgs3x, 214, LogAfter::kUnchanged},

      // The tosser log.
      {"LogEmpty", WriteFile("SEAL.LOG", [] { return ""; }), kArgs3x, 0,
       LogAfter::kUnchanged},
      {"LogOf50MegabytesOfRandomBytes",
       WriteFile("SEAL.LOG",
                 [] { return kLog + RandomBytes(50 << 20, 2, true); }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      {"LogOfRandomBytesWithCtrlZ",
       WriteFile("SEAL.LOG", [] { return RandomBytes(1 << 20, 3); }), kArgs3x,
       0, LogAfter::kUnchanged},
      {"LogOfMegabyteLines",
       WriteFile("SEAL.LOG",
                 [] {
                   const std::string mb(1 << 20, 'x');
                   return kLog + mb + "\r\n" +
                          Accepting(mb, "D:\\FILES\\NEWS\\") +
                          Accepting("A.ZIP", mb) +
                          "! 19 Dec 03:12:45 SEAL ACCEPTING " + mb + "\r\n" +
                          ": 19 Dec 03:12:45 KVR  " + mb;
                 }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      {"LogWithNulBytes",
       WriteFile("SEAL.LOG",
                 [] {
                   return kLog + "\0\0\0\r\n"s +
                          Accepting("A\0.ZIP"s, "D:\\FILES\\\0NEWS\\"s) +
                          "! 19 Dec\0 03:12:45 SEAL\0ACCEPTING "
                          "B.ZIP D:\\FILES\\NEWS\\\r\n"s;
                 }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      // Lines after a Ctrl-Z are real: only final marks are replaced.
      {"LogWithCtrlZMarkAndBytesAfterIt",
       WriteFile("SEAL.LOG", [] { return kLog + "\x1a" + "after the mark"; }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      {"LogIsADirectory",
       [](const TempDir& d) { MakeDirectory(d, "SEAL.LOG"); }, kArgs3x, 1,
       LogAfter::kNotAFile},
      {"LogIsAPipeWithoutWriter",
       [](const TempDir& d) { MakeFifo(d, "SEAL.LOG"); }, kArgs3x, 1,
       LogAfter::kNotAFile, false, On::kPosix},
      {"LogIsEndlessDevice",
       [](const TempDir& d) { MakeLink(d, "SEAL.LOG", "/dev/zero"); }, kArgs3x,
       1, LogAfter::kNotAFile, false, On::kPosix},
      {"LogUnreadable",
       [](const TempDir& d) {
         fs::permissions(d.path() / "SEAL.LOG", fs::perms::none);
       },
       kArgs3x, 1, LogAfter::kUnchanged, /*needs_non_root=*/true, On::kPosix},
      {"LogWithMoreDirectoriesThanTheCacheHolds",
       WriteFile("SEAL.LOG",
                 [] {
                   std::string s = kLog;
                   for (int i = 0; i < 16'381; ++i) {
                     s += Accepting("F.ZIP", "D:\\D" + Five(i));
                   }
                   return s;
                 }),
       kArgs2x, 0, LogAfter::kEntryAppended},

      // The area file. A lookup that reads past its end means damage: the
      // run then writes no completion entry, so nothing is lost.
      {"AreaFileEmpty", WriteFile("FAREA.DAT", [] { return ""; }), kArgs3x, 1,
       LogAfter::kUnchanged},
      {"AreaFileIsADirectory",
       [](const TempDir& d) { MakeDirectory(d, "FAREA.DAT"); }, kArgs3x, 1,
       LogAfter::kUnchanged},
      {"AreaFileIsAPipeWithoutWriter",
       [](const TempDir& d) { MakeFifo(d, "FAREA.DAT"); }, kArgs3x, 1,
       LogAfter::kUnchanged, false, On::kPosix},
      {"AreaFileIsEndlessDevice",
       [](const TempDir& d) { MakeLink(d, "FAREA.DAT", "/dev/zero"); }, kArgs3x,
       1, LogAfter::kUnchanged, false, On::kPosix},
      {"AreaFile3xTruncatedInTheFixedRecord",
       WriteFile("FAREA.DAT",
                 [] { return Fixture("dos-style/FArea.Dat").substr(0, 40); }),
       kArgs3x, 1, LogAfter::kUnchanged},
      {"AreaFile3xTruncatedInTheHeap",
       WriteFile("FAREA.DAT",
                 [] { return Fixture("dos-style/FArea.Dat").substr(0, 500); }),
       kArgs3x, 1, LogAfter::kUnchanged},
      {"AreaFile3xLinuxTruncated",
       WriteFile("FAREA.DAT",
                 [] { return Fixture("linux/FArea.Dat").substr(0, 700); }),
       kArgs3x, 1, LogAfter::kUnchanged},
      {"AreaFile2xTruncatedInARecord",
       WriteFile("AREA.DAT",
                 [] { return Fixture("dos-style/Area.Dat").substr(0, 5000); }),
       kArgs2x, 1, LogAfter::kUnchanged},
      {"AreaFile2xHeaderOnly",
       WriteFile("AREA.DAT",
                 [] { return Fixture("dos-style/Area.Dat").substr(0, 6); }),
       kArgs2x, 1, LogAfter::kUnchanged},
      {"AreaFile2xRecordSizeZero",
       WriteFile("AREA.DAT", [] { return "ADAT\0\0"s + RandomBytes(3000, 4); }),
       kArgs2x, 0, LogAfter::kPrefixKept},
      {"AreaFile3xRecordSizeZero",
       WriteFile("FAREA.DAT",
                 [] {
                   return "\x3a\x95\x01\x1a\0\0\0\0\0\0"s +
                          std::string(3000, '\0');
                 }),
       kArgs3x, 0, LogAfter::kPrefixKept},
      {"AreaFileRandomBytes",
       WriteFile("FAREA.DAT",
                 [] { return RandomBytes(std::size_t{64} * 1024, 5); }),
       kArgs3x, 1, LogAfter::kPrefixKept},
      {"AreaFileRandomBytesWith3xSignature",
       WriteFile("FAREA.DAT",
                 [] {
                   return "\x3a\x95\x01\x1a" +
                          RandomBytes(std::size_t{64} * 1024, 6);
                 }),
       kArgs3x, 1, LogAfter::kPrefixKept},
      {"AreaFileRandomBytesWith2xSignature",
       WriteFile(
           "AREA.DAT",
           [] { return "ADAT" + RandomBytes(std::size_t{64} * 1024, 7); }),
       kArgs2x, 1, LogAfter::kPrefixKept},

      // The configuration file.
      {"ConfigEmpty", WriteFile("korvane.ini", [] { return ""; }), kArgs3x, 0,
       LogAfter::kEntryAppended},
      {"ConfigReferenceRing",
       WriteFile("korvane.ini",
                 [] {
                   return "Command=[A]\r\nA=[B]\r\nB=[C]\r\nC=[A]\r\n"
                          "PreOptions=[PreOptions]\r\nMaxAreas=[MaxAreas]\r\n"
                          "[Main|Sub]\r\nFilter=[Main|Sub|Filter]\r\n";
                 }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      {"ConfigRandomBytes",
       WriteFile("korvane.ini", [] { return RandomBytes(1 << 20, 8); }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      {"ConfigMegabyteLine",
       WriteFile("korvane.ini",
                 [] {
                   return "Command=" + std::string(1 << 20, 'c') +
                          "\nMaxAreas=5\n";
                 }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      {"ConfigIsADirectory",
       [](const TempDir& d) { MakeDirectory(d, "korvane.ini"); }, kArgs3x, 0,
       LogAfter::kEntryAppended},
      {"ConfigIsEndlessDevice",
       [](const TempDir& d) { MakeLink(d, "korvane.ini", "/dev/zero"); },
       kArgs3x, 0, LogAfter::kEntryAppended, false, On::kPosix},
      {"ConfigIsAPipeWithoutWriter",
       [](const TempDir& d) { MakeFifo(d, "korvane.ini"); }, kArgs3x, 0,
       LogAfter::kEntryAppended, false, On::kPosix},

      // The /w output file: a directory in its place is not replaced, and
      // the run ends with exit code 3 before any completion entry.
      {"OutputIsADirectory",
       [](const TempDir& d) { MakeDirectory(d, "OUT.BAT"); }, kArgs3x, 3,
       LogAfter::kUnchanged},

      // Windows: the device NUL where a file belongs, and files held open
      // by another program without sharing.
      {"AreaListIsTheDeviceNul", [](const TempDir&) {},
       Replace(kArgs3x, 0, "NUL"), 2, LogAfter::kUnchanged, false,
       On::kWindows},
      {"LogIsTheDeviceNul", [](const TempDir&) {},
       Replace(kArgs3x, 3, "/TLNUL"), 1, LogAfter::kUnchanged, false,
       On::kWindows},
      {"AreaFileIsTheDeviceNul", [](const TempDir&) {},
       Replace(kArgs3x, 4, "/ANUL"), 1, LogAfter::kUnchanged, false,
       On::kWindows},
      {"OutputIsTheDeviceNul", [](const TempDir&) {},
       Replace(kArgs3x, 1, "/wNUL"), 0, LogAfter::kEntryAppended, false,
       On::kWindows},
      {"AreaListHeldWithoutSharing", Hold("RUNFB.DAT"), kArgs3x, 2,
       LogAfter::kUnchanged, false, On::kWindows},
      {"LogHeldWithoutSharing", Hold("SEAL.LOG"), kArgs3x, 1,
       LogAfter::kUnchanged, false, On::kWindows},
      {"AreaFileHeldWithoutSharing", Hold("FAREA.DAT"), kArgs3x, 1,
       LogAfter::kUnchanged, false, On::kWindows},
      {"ConfigHeldWithoutSharing", Hold("korvane.ini"), kArgs3x, 0,
       LogAfter::kEntryAppended, false, On::kWindows},
      {"OutputHeldWithoutSharing",
       [](const TempDir& d) {
         d.Write("OUT.BAT", "old\r\n");
         HoldWithoutSharing(d, "OUT.BAT");
       },
       kArgs3x, 3, LogAfter::kUnchanged, false, On::kWindows},

      // The command line.
      {"ThousandsOfArguments", [](const TempDir&) {}, ThousandsOfArguments(), 0,
       LogAfter::kEntryAppended},
      {"HugeAreaListName", [](const TempDir&) {}, Replace(kArgs3x, 0, kHuge), 2,
       LogAfter::kUnchanged},
      {"HugeOutputName", [](const TempDir&) {},
       Replace(kArgs3x, 1, "/w" + kHuge), 0, LogAfter::kEntryAppended},
      {"HugeTosserName", [](const TempDir&) {},
       Replace(kArgs3x, 2, "/TN" + kHuge), 0, LogAfter::kUnchanged},
      {"HugeLogName", [](const TempDir&) {}, Replace(kArgs3x, 3, "/TL" + kHuge),
       1, LogAfter::kUnchanged},
      {"HugeAreaFileName", [](const TempDir&) {},
       Replace(kArgs3x, 4, "/A" + kHuge), 1, LogAfter::kUnchanged},
      {"HugeUnknownArguments", [](const TempDir&) {},
       With(kArgs3x, {kHuge, "/" + kHuge, "/DEBUG" + kHuge}), 0,
       LogAfter::kEntryAppended},
  };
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
  const fs::path log_path = dir_.path() / "SEAL.LOG";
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
  const RunResult r = RunProgram(dir_.path(), c.args, options);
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
    if (c.on != (kWindows ? On::kPosix : On::kWindows)) {
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Damaged, HostileInputTest,
                         testing::ValuesIn(HostCases()),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

// --- The /w output: replaced whole, or left as it was -----------------------

class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("korvane.ini", "Command=makefb\nMaxAreas=1\n");
    dir_.Write("SEAL.LOG", kLog);
    dir_.Write("FAREA.DAT", Fixture("dos-style/FArea.Dat"));
    std::string names;
    for (int i = 0; i < 10'000; ++i) {
      names += "AREA" + std::to_string(i) + (i % 8 == 7 ? "\r\n" : " ");
    }
    dir_.Write("RUNFB.DAT", names);
  }

  [[nodiscard]] std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
};

TEST_F(OutputFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  if (!kHasFileSizeLimit) {
    GTEST_SKIP() << "no file-size limit on this host";
  }
  const std::string old = "old batch\r\nsecond line\r\n";
  dir_.Write("OUT.BAT", old);
  // About 2 MB of command lines. The report, with a warning for each of the
  // names the area file does not know, stays below 1 MB.
  dir_.Write("korvane.ini", "Command=makefb\nMaxAreas=1\nMaxLength=255\n"
                            "PreOptions=" + std::string(200, 'p') + "\n");
  const std::vector<std::string> files_before = Files();
  RunOptions options;
  options.timeout = kTimeout;
  options.file_size_limit = 1 << 20;
  const RunResult r = RunProgram(dir_.path(), kArgs3x, options);
  ASSERT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_code, 3) << r.out;
  EXPECT_EQ(Lines(r.out).back(), "Error: unable to write OUT.BAT");
  EXPECT_EQ(dir_.Read("OUT.BAT"), old);
  EXPECT_EQ(Files(), files_before);
  EXPECT_EQ(dir_.Read("SEAL.LOG"), kLog) << "no completion entry after exit 3";
}

TEST_F(OutputFileTest, LargeOutputReplacesTheOldFileWhole) {
  dir_.Write("OUT.BAT", std::string(400'000, 'o'));
  const std::vector<std::string> files_before = Files();
  RunOptions options;
  options.timeout = kTimeout;
  const RunResult r = RunProgram(dir_.path(), kArgs3x, options);
  ASSERT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> lines = Lines(dir_.Read("OUT.BAT"));
  ASSERT_EQ(lines.size(), 10'000u + 2u);  // + NEWS and UTILS from the log
  EXPECT_EQ(lines.front(), "makefb AREA0 ");
  EXPECT_EQ(lines.back(), "makefb UTILS ");
  EXPECT_THAT(dir_.Read("OUT.BAT"), testing::Not(HasSubstr("ooo")));
  EXPECT_EQ(Files(), files_before);
}

TEST_F(OutputFileTest, FailedAppendLeavesTheLogAsItWas) {
  if (!kHasFileSizeLimit) {
    GTEST_SKIP() << "no file-size limit on this host";
  }
  // The log is larger than the file-size limit: the completion entry cannot
  // be written, and the log must not lose a byte either.
  std::string log = kLog;
  while (log.size() < 16'384) {
    log += Accepting("MORE.ZIP", "D:\\FILES\\NEWS\\");
  }
  dir_.Write("SEAL.LOG", log);
  dir_.Write("RUNFB.DAT", "");
  RunOptions options;
  options.timeout = kTimeout;
  options.file_size_limit = 8192;
  const RunResult r = RunProgram(
      dir_.path(), {"RUNFB.DAT", "/w", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"},
      options);
  ASSERT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_code, 3) << r.err;
  // The report of a bare /w is on standard error.
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Error: unable to write SEAL.LOG");
  EXPECT_EQ(lines.back(), "Done.");
  EXPECT_EQ(dir_.Read("SEAL.LOG"), log);
}

// The timeout itself: a program that does not end is killed, children and
// all, and reported as timed out.
TEST(HarnessTest, TimeoutEndsKorvaneAndTheRebuildItWaitsFor) {
  TempDir dir;
  dir.Write("korvane.ini", "Command=" CHILD_STAND_IN "\n");
  dir.Write("RUNFB.DAT", "HANG\n");
  RunOptions options;
  options.timeout = std::chrono::milliseconds(1000);
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = RunProgram(dir.path(), {"RUNFB.DAT"}, options);
  EXPECT_TRUE(r.timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // The rebuild program had started, and was ended with Korvane.
  EXPECT_EQ(dir.Read("argv.log"), "HANG\n----\n");
}

#if !defined(_WIN32)
TEST(HarnessTest, TimeoutKillsAProgramThatHangs) {
  TempDir dir;
  RunOptions options;
  options.program = "/bin/sh";
  options.timeout = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  const RunResult r =
      RunProgram(dir.path(), {"-c", "sleep 30 & wait"}, options);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
#endif

}  // namespace
}  // namespace korvane::e2e
