// The damaged and hostile inputs of the end-to-end runs: the standard board
// every case starts from, the table of cases and what each expects of the
// log, and the helpers that put a pipe, a link, a directory or random bytes
// where a file belongs.
#ifndef KORVANE_TESTS_HOSTILE_CASES_H_
#define KORVANE_TESTS_HOSTILE_CASES_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace korvane::e2e {

// Generous: the slowest case takes a few seconds under the sanitizers.
inline constexpr std::chrono::milliseconds kTimeout{120'000};

// The tosser log of every case unless the case replaces it: an earlier
// completion entry, files for known areas, and one for a directory that no
// area claims (whose lookup scans the whole area file).
extern const std::string kLog;

inline const std::vector<std::string> kArgs3x = {
    "RUNFB.DAT", "/wOUT.BAT", "/TNSEAL", "/TLSEAL.LOG", "/AFAREA.DAT"};
inline const std::vector<std::string> kArgs2x = {
    "RUNFB.DAT", "/wOUT.BAT", "/TNSEAL", "/TLSEAL.LOG", "/AAREA.DAT"};

enum class LogAfter {
  kUnchanged,      // byte for byte as before the run
  kEntryAppended,  // the kept prefix, then one completion entry
  kPrefixKept,     // the kept prefix, perhaps followed by an entry
  kNotAFile,       // the log is no regular file; it must stay what it is
};

// The hosts a case runs on.
enum class On { kBoth, kPosix, kWindowsOnly };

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
inline void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Every case, of both hosts.
std::vector<HostileCase> Cases();

// n bytes from a generator seeded with seed; with no_ctrl_z, Ctrl-Z (which
// would end the input early) becomes another byte.
std::string RandomBytes(std::size_t n, std::uint64_t seed,
                        bool no_ctrl_z = false);

// On Windows: name is held open without sharing during the run (opened by
// HoldNamed just before it, closed by ReleaseHeld after it); elsewhere
// nothing.
void HoldWithoutSharing(const TempDir& dir, const std::string& name);
void HoldNamed(const TempDir& dir);
void ReleaseHeld();

// On POSIX: name becomes a FIFO, or a symbolic link to target (a device
// that never ends, or "loop": the link itself); on Windows nothing.
void MakeFifo(const TempDir& dir, const std::string& name);
void MakeLink(const TempDir& dir, const std::string& name,
              const std::string& target);
// name becomes an empty directory.
void MakeDirectory(const TempDir& dir, const std::string& name);

}  // namespace korvane::e2e

#endif  // KORVANE_TESTS_HOSTILE_CASES_H_
