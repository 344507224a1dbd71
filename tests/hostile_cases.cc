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
#include "hostile_cases.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

using namespace std::string_literals;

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

auto Hold(std::string name) {
  return [name = std::move(name)](const TempDir& d) {
    HoldWithoutSharing(d, name);
  };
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

}  // namespace

std::vector<HostileCase> Cases() {
  return {
      {"Baseline", [](const TempDir&) {}, kArgs3x, 0, LogAfter::kEntryAppended},
      {"Baseline2x", [](const TempDir&) {}, kArgs2x, 0,
       LogAfter::kEntryAppended},

      // The area list file.
      {"AreaListEmpty", WriteFile("RUNFB.DAT", [] { return ""; }), kArgs3x, 0,
       LogAfter::kEntryAppended},
      {"AreaListMissing",
       [](const TempDir& d) { fs::remove(d.Path() / "RUNFB.DAT"); }, kArgs3x, 2,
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
       [](const TempDir& d) { MakeLink(d, "RUNFB.DAT", "loop"); }, kArgs3x, 4,
       LogAfter::kUnchanged, false, On::kPosix},
      {"AreaListUnreadable",
       [](const TempDir& d) {
         fs::permissions(d.Path() / "RUNFB.DAT", fs::perms::none);
       },
       kArgs3x, 4, LogAfter::kUnchanged, /*needs_non_root=*/true, On::kPosix},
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
      {"LogEmpty", WriteFile("SEAL.LOG", [] { return ""; }), kArgs3x, 6,
       LogAfter::kUnchanged},
      {"LogOf50MegabytesOfRandomBytes",
       WriteFile("SEAL.LOG",
                 [] { return kLog + RandomBytes(50 << 20, 2, true); }),
       kArgs3x, 1, LogAfter::kUnchanged},
      {"LogOfRandomBytesWithCtrlZ",
       WriteFile("SEAL.LOG", [] { return RandomBytes(1 << 20, 3); }), kArgs3x,
       6, LogAfter::kUnchanged},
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
       kArgs3x, 1, LogAfter::kUnchanged},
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
       kArgs3x, 1, LogAfter::kUnchanged},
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
         fs::permissions(d.Path() / "SEAL.LOG", fs::perms::none);
       },
       kArgs3x, 4, LogAfter::kUnchanged, /*needs_non_root=*/true, On::kPosix},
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
       kArgs2x, 1, LogAfter::kUnchanged},
      {"AreaFile3xRecordSizeZero",
       WriteFile("FAREA.DAT",
                 [] {
                   return "\x3a\x95\x01\x1a\0\0\0\0\0\0"s +
                          std::string(3000, '\0');
                 }),
       kArgs3x, 1, LogAfter::kUnchanged},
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
      // A configuration without a Command refuses the run.
      {"ConfigEmpty", WriteFile("korvane.ini", [] { return ""; }), kArgs3x, 6,
       LogAfter::kUnchanged},
      // A configuration the user may not read is a failed read: defaults
      // taken from it would run commands with no program in them.
      {"ConfigUnreadable",
       [](const TempDir& d) {
         fs::permissions(d.Path() / "korvane.ini", fs::perms::none);
       },
       kArgs3x, 4, LogAfter::kUnchanged, /*needs_non_root=*/true, On::kPosix},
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
       kArgs3x, 6, LogAfter::kUnchanged},
      {"ConfigMegabyteLine",
       WriteFile("korvane.ini",
                 [] {
                   return "Command=" + std::string(1 << 20, 'c') +
                          "\nMaxAreas=5\n";
                 }),
       kArgs3x, 0, LogAfter::kEntryAppended},
      {"ConfigIsADirectory",
       [](const TempDir& d) { MakeDirectory(d, "korvane.ini"); }, kArgs3x, 6,
       LogAfter::kUnchanged},
      {"ConfigIsEndlessDevice",
       [](const TempDir& d) { MakeLink(d, "korvane.ini", "/dev/zero"); },
       kArgs3x, 6, LogAfter::kUnchanged, false, On::kPosix},
      {"ConfigIsAPipeWithoutWriter",
       [](const TempDir& d) { MakeFifo(d, "korvane.ini"); }, kArgs3x, 6,
       LogAfter::kUnchanged, false, On::kPosix},

      // The /w output file: a directory in its place is not replaced, and
      // the run ends with exit code 3 before any completion entry.
      {"OutputIsADirectory",
       [](const TempDir& d) { MakeDirectory(d, "OUT.BAT"); }, kArgs3x, 3,
       LogAfter::kUnchanged},

      // Windows: the device NUL where a file belongs, and files held open
      // by another program without sharing.
      {"AreaListIsTheDeviceNul", [](const TempDir&) {},
       Replace(kArgs3x, 0, "NUL"), 2, LogAfter::kUnchanged, false,
       On::kWindowsOnly},
      {"LogIsTheDeviceNul", [](const TempDir&) {},
       Replace(kArgs3x, 3, "/TLNUL"), 1, LogAfter::kUnchanged, false,
       On::kWindowsOnly},
      {"AreaFileIsTheDeviceNul", [](const TempDir&) {},
       Replace(kArgs3x, 4, "/ANUL"), 1, LogAfter::kUnchanged, false,
       On::kWindowsOnly},
      {"OutputIsTheDeviceNul", [](const TempDir&) {},
       Replace(kArgs3x, 1, "/wNUL"), 0, LogAfter::kEntryAppended, false,
       On::kWindowsOnly},
      // A file another program holds without sharing is there but cannot
      // be opened: a failed read (exit code 4), not a missing file.
      {"AreaListHeldWithoutSharing", Hold("RUNFB.DAT"), kArgs3x, 4,
       LogAfter::kUnchanged, false, On::kWindowsOnly},
      {"LogHeldWithoutSharing", Hold("SEAL.LOG"), kArgs3x, 4,
       LogAfter::kUnchanged, false, On::kWindowsOnly},
      {"AreaFileHeldWithoutSharing", Hold("FAREA.DAT"), kArgs3x, 4,
       LogAfter::kUnchanged, false, On::kWindowsOnly},
      {"ConfigHeldWithoutSharing", Hold("korvane.ini"), kArgs3x, 4,
       LogAfter::kUnchanged, false, On::kWindowsOnly},
      {"OutputHeldWithoutSharing",
       [](const TempDir& d) {
         d.Write("OUT.BAT", "old\r\n");
         HoldWithoutSharing(d, "OUT.BAT");
       },
       kArgs3x, 3, LogAfter::kUnchanged, false, On::kWindowsOnly},

      // The command line.
      // Arguments that are no switch refuse the run; a tosser name that no
      // line carries withholds the entry: exit code 6 both.
      {"ThousandsOfArguments", [](const TempDir&) {}, ThousandsOfArguments(), 6,
       LogAfter::kUnchanged},
      {"HugeAreaListName", [](const TempDir&) {}, Replace(kArgs3x, 0, kHuge), 2,
       LogAfter::kUnchanged},
      {"HugeOutputName", [](const TempDir&) {},
       Replace(kArgs3x, 1, "/w" + kHuge), 0, LogAfter::kEntryAppended},
      {"HugeTosserName", [](const TempDir&) {},
       Replace(kArgs3x, 2, "/TN" + kHuge), 6, LogAfter::kUnchanged},
      {"HugeLogName", [](const TempDir&) {}, Replace(kArgs3x, 3, "/TL" + kHuge),
       1, LogAfter::kUnchanged},
      {"HugeAreaFileName", [](const TempDir&) {},
       Replace(kArgs3x, 4, "/A" + kHuge), 1, LogAfter::kUnchanged},
      {"HugeUnknownArguments", [](const TempDir&) {},
       With(kArgs3x, {kHuge, "/" + kHuge, "/DEBUG" + kHuge}), 6,
       LogAfter::kUnchanged},
  };
}

}  // namespace korvane::e2e
