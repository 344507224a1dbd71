// Runs the built korvane as a user would: in a fresh temporary folder, with
// its standard output captured.
#ifndef KORVANE_TESTS_E2E_HARNESS_H_
#define KORVANE_TESTS_E2E_HARNESS_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fixture.h"

namespace korvane::e2e {

// The files of the source tree the runs are given.
using test::Fixture;
using test::SourceFile;

// What the hosts do differently, for the columns of the tests' tables.
#if defined(_WIN32)
inline constexpr bool kWindows = true;
inline constexpr std::string_view kEol = "\r\n";  // lines Korvane writes
inline constexpr char kSep = '\\';                // in the paths it shows
#else
inline constexpr bool kWindows = false;
inline constexpr std::string_view kEol = "\n";
inline constexpr char kSep = '/';
#endif

// A temporary folder, removed with everything in it when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
  // Writes bytes to a file under the folder (folders created as needed);
  // returns its full path.
  std::filesystem::path Write(const std::string& relative,
                              const std::string& bytes) const;
  // The bytes of a file under the folder; empty when it is missing.
  [[nodiscard]] std::string Read(const std::string& relative) const;
  [[nodiscard]] bool Exists(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int exit_code = -1;      // -1: ended by a signal (see signal)
  int signal = 0;          // always 0 on Windows
  bool timed_out = false;  // killed after RunOptions::timeout
  std::string out;         // standard output
  std::string err;         // standard error
};

struct RunOptions {
  std::string program;  // empty: the built korvane
  // Zero waits as long as the program runs. Otherwise the program (and
  // every child it started) is killed once the time is up.
  std::chrono::milliseconds timeout{0};
  // When not negative, the largest file the program may write (setrlimit
  // RLIMIT_FSIZE), with SIGXFSZ ignored: a write beyond it fails with
  // EFBIG, as on a full disk. The limit holds for the captured standard
  // output and error too, so keep it above what the program prints. POSIX
  // only (kHasFileSizeLimit).
  std::int64_t file_size_limit = -1;
  // Standard error goes where standard output goes, both in the order
  // written, as on a screen that shows both: RunResult::out holds them
  // together and RunResult::err stays empty.
  bool screen = false;
  // When not negative, the program's standard output (a pipe, a file on a
  // full disk); RunResult::out then stays empty.
  int stdout_fd = -1;
  // The program may start no thread, as on a machine at its limit of
  // processes: RLIMIT_NPROC of 1. Root is exempt from that limit, so a run
  // as root runs as the user and group kNobody instead, who must be able to
  // reach cwd and write there; where the run cannot be made so, the program
  // is not started and the exit code is kCannotLimitThreads. POSIX only.
  bool no_threads = false;
};

inline constexpr int kNobody = 65534;
inline constexpr int kCannotLimitThreads = 125;

// Runs program (default: the built korvane) with args in folder cwd,
// without a shell, and waits for it.
RunResult RunProgram(const std::filesystem::path& cwd,
                     const std::vector<std::string>& args,
                     const std::string& program = "");
RunResult RunProgram(const std::filesystem::path& cwd,
                     const std::vector<std::string>& args,
                     const RunOptions& options);

inline constexpr bool kHasFileSizeLimit = !kWindows;

// The built korvane, and the folder it lives in.
std::filesystem::path KorvaneExe();

// The folder as the program shows it (symbolic links resolved, spelled as
// the file system spells it), without a final separator.
std::string ProgramView(const std::filesystem::path& dir);

// Output lines of a run (split at the host's line end, without a last empty
// line). On Windows a line feed without its carriage return stays in the
// line, so that a comparison shows it.
std::vector<std::string> Lines(const std::string& out);

// A tosser log line, with its CR LF, of the tosser SEAL accepting file into
// the directory dir.
std::string Accepting(const std::string& file, const std::string& dir);

}  // namespace korvane::e2e

#endif  // KORVANE_TESTS_E2E_HARNESS_H_
