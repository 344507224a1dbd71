// A Host for unit tests: files in memory, a settable clock and argument
// vector, children recorded and scripted, standard output captured.
#ifndef KORVANE_OS_FAKE_HOST_H_
#define KORVANE_OS_FAKE_HOST_H_

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/host.h"

namespace korvane {

// An in-memory file that hands out at most chunk bytes per Read, like a
// pipe or a slow disk.
class ChunkedInputFile final : public InputFile {
 public:
  explicit ChunkedInputFile(std::string bytes,
                            std::size_t chunk = static_cast<std::size_t>(-1))
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t Read(char* buf, std::size_t n) override;

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

// Standard output split into its lines, without their line feeds (and
// without an empty last line after the final line feed).
[[nodiscard]] std::vector<std::string> OutputLines(std::string_view out);

class FakeHost final : public Host {
 public:
  struct Child {
    std::string program;
    std::string tail;
  };

  FakeHost();

  // Seeds or replaces a file. Paths are taken as given (host form).
  void AddFile(const std::string& path, std::string bytes);
  // The bytes of a file, or nullptr when there is none.
  [[nodiscard]] const std::string* FileBytes(const std::string& path) const;
  void RemoveFile(const std::string& path);
  // Makes every later write to path (create, commit, append, truncate)
  // fail. The path is taken as given (host form), like AddFile's.
  void FailWritesTo(const std::string& path) {
    unwritable_.insert(Absolute(path));
  }

  void Write(std::string_view text) override {
    (report_to_error() ? err_ : out_).append(text);
  }
  void WriteStandardOutput(std::string_view text) override {
    out_.append(text);
  }
  DateTime CurrentDateTime() override { return now_; }
  const std::vector<std::string>& Arguments() override { return args_; }
  std::string CurrentDirectory() override { return cwd_; }
  std::string SystemConfigDirectory() override { return etc_; }
  std::optional<std::string> LocateFile(
      std::string_view name, const std::vector<std::string>& dirs) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  std::optional<std::string> ReadWholeFile(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& path) override;
  ChildResult StartChild(const std::string& program,
                         const std::string& tail) override;

  // Resolves path against the stored files as the real host does, component
  // by component: the exact name first, else the first name (in byte order)
  // equal to it with a to z folded. Directories exist where stored files
  // lie below them. Relative paths are taken from cwd_.
  [[nodiscard]] std::optional<std::string> Resolve(
      const std::string& path) const;

  std::string out_;                       // everything written to stdout
  std::string err_;                       // everything written to stderr
  DateTime now_;                          // the clock
  std::vector<std::string> args_;         // the argument vector
  std::string cwd_ = "/work/";            // current directory, ends in '/'
  std::string etc_ = "/etc/";             // system configuration directory
  std::vector<Child> children_started_;   // every StartChild call, in order
  std::deque<ChildResult> next_results_;  // how the next children end
                                          // (default: started, exit 0)

 private:
  friend class FakeOutputFile;
  friend class FakeAppendFile;
  [[nodiscard]] std::string Absolute(const std::string& path) const;
  enum class Kind { kFile, kDirectory, kAny };
  // The entry of dir (ending in '/') called name, exactly or else with a to
  // z folded, when it is of the kind asked for.
  [[nodiscard]] std::optional<std::string> MatchEntry(const std::string& dir,
                                                      std::string_view name,
                                                      Kind kind) const;
  // Resolves every component of abs but the last; sets *name to the last.
  [[nodiscard]] std::optional<std::string> ResolveDirectory(
      const std::string& abs, std::string* name) const;

  std::map<std::string, std::string> files_;
  std::set<std::string> unwritable_;
};

}  // namespace korvane

#endif  // KORVANE_OS_FAKE_HOST_H_
