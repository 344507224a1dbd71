// Runs the built korvane as a user would: in a fresh temporary folder, with
// its standard output captured.
#ifndef KORVANE_TESTS_E2E_HARNESS_H_
#define KORVANE_TESTS_E2E_HARNESS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace korvane::e2e {

// A temporary folder, removed with everything in it when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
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
  int exit_code = -1;  // -1: ended by a signal (see signal)
  int signal = 0;
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs program (default: the built korvane) with args in folder cwd,
// without a shell, and waits for it.
RunResult RunProgram(const std::filesystem::path& cwd,
                     const std::vector<std::string>& args,
                     const std::string& program = "");

// The built korvane, and the folder it lives in.
std::filesystem::path KorvaneExe();

// Output lines of a run (split at '\n', without a last empty line).
std::vector<std::string> Lines(const std::string& out);

}  // namespace korvane::e2e

#endif  // KORVANE_TESTS_E2E_HARNESS_H_
