// A Host for unit tests: files in memory, a settable clock and argument
// vector, children recorded and scripted, standard output captured.
#ifndef KORVANE_OS_FAKE_HOST_H_
#define KORVANE_OS_FAKE_HOST_H_

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/host.h"
#include "testing/chunked_input_file.h"

namespace korvane {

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
  // Gives a file another name, as a rotation does: what holds it open goes
  // on with it under its new name.
  void RenameFile(const std::string& from, const std::string& to);
  // Sets when a file was last modified (ListFolder's order); by default
  // each AddFile makes its file the newest.
  void SetModified(const std::string& path, std::int64_t when) {
    modified_[Absolute(path)] = when;
  }
  // Makes every later write to path (create, commit, append, truncate)
  // fail. The path is taken as given (host form), like AddFile's.
  void FailWritesTo(const std::string& path) {
    unwritable_.insert(Absolute(path));
  }
  // Makes path a file the user may not write (WriteRefusal); writes to it
  // still go through. The path is taken as given, like AddFile's.
  void MakeReadOnly(const std::string& path) {
    read_only_.insert(Absolute(path));
  }
  // Makes path, which exists, one that cannot be opened for reading (nor
  // appending): "Permission denied".
  void DenyReading(const std::string& path) {
    unreadable_.insert(Resolve(path).value_or(Absolute(path)));
  }
  // Makes path, which exists, one that cannot be opened for appending:
  // "Read-only file system".
  void DenyAppending(const std::string& path) {
    unappendable_.insert(Resolve(path).value_or(Absolute(path)));
  }
  // Writes that fail note "No space left on device"; reads that fail note
  // "Input/output error".
  //
  // Makes reads of path fail with an I/O error at byte offset (its bytes
  // before offset read as usual); kNever ends that. An existing file is
  // found as OpenInput finds it.
  void FailReadsOf(const std::string& path, std::size_t offset) {
    read_failures_[Resolve(path).value_or(Absolute(path))] = offset;
  }
  // A full disk for path: appends that would make it larger than size
  // bytes write only up to size and then fail. Found like FailReadsOf's.
  void LimitFileSize(const std::string& path, std::size_t size) {
    size_limits_[Resolve(path).value_or(Absolute(path))] = size;
  }

  void Write(std::string_view text) override {
    (ReportToError() ? err : out).append(text);
  }
  void WriteStandardOutput(std::string_view text) override { out.append(text); }
  void WriteStandardError(std::string_view text) override { err.append(text); }
  std::optional<Interruption> Interrupted() override { return interruption; }
  bool FlushOutput() override { return !stdout_fails || WriteFailed(); }
  DateTime CurrentDateTime() override { return now; }
  const std::vector<std::string>& Arguments() override { return args; }
  std::string CurrentDirectory() override { return cwd; }
  std::string SystemConfigDirectory() override { return etc; }
  std::optional<std::string> LocateFile(
      std::string_view name, const std::vector<std::string>& dirs) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path,
                                       ReadStatus* status = nullptr) override;
  std::optional<std::string> ReadWholeFile(
      const std::string& path, ReadStatus* status = nullptr) override;
  std::optional<FileId> FileIdentity(const std::string& path) override;
  LockResult LockFile(const std::string& path, LockMode mode) override;
  std::optional<std::string> WriteRefusal(const std::string& path) override {
    if (read_only_.contains(Absolute(path))) {
      return "Permission denied";
    }
    return std::nullopt;
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& path) override;
  std::unique_ptr<AppendFile> OpenRead(const std::string& path) override;
  std::vector<FolderFile> ListFolder(const std::string& dir) override;
  void Pause(std::chrono::milliseconds pause) override;
  ChildResult StartChild(const std::string& program,
                         const std::string& tail) override;
  std::string WhyNotStartable(const std::string& program) override;
  std::string WhyNotCreatable(const std::string& path) override;

  // Resolves path against the stored files as the real host does, component
  // by component: the exact name first, else the first name (in byte order)
  // equal to it with a to z folded. Directories exist where stored files
  // lie below them. Relative paths are taken from cwd_.
  [[nodiscard]] std::optional<std::string> Resolve(
      const std::string& path) const;

  std::string out;                       // everything written to stdout
  std::string err;                       // everything written to stderr
  DateTime now;                          // the clock
  std::vector<std::string> args;         // the argument vector
  std::string cwd = "/work/";            // current directory, ends in '/'
  std::string etc = "/etc/";             // system configuration directory
  std::vector<Child> children_started;   // every StartChild call, in order
  std::deque<ChildResult> next_results;  // how the next children end
                                         // (default: started, exit 0)
  // Runs inside every StartChild, as the child would (appending to the
  // log, say).
  std::function<void(FakeHost&)> while_child_runs;
  // Programs that cannot be started, with the reason given.
  std::map<std::string, std::string> unstartable;
  // /w targets that cannot be created, with the reason given.
  std::map<std::string, std::string> uncreatable;
  bool stdout_fails = false;  // FlushOutput then reports a failure
  // A stop signal that came (set it from while_child_runs, say, for one
  // that comes while a child runs).
  std::optional<Interruption> interruption;
  // OpenInput hands out files whose bytes can be read in ranges
  // (RangedInputFile), as the real host does for regular files, unless
  // their reads are to fail.
  bool map_inputs = false;
  // Runs at every AppendFile::Size call, with the number of calls so far
  // (1 for the first): another program writing at that moment.
  std::function<void(FakeHost&, int)> on_append_size;
  int append_size_calls = 0;
  // Runs at every AppendFile::ReadAt, before its bytes are read: another
  // program cutting the log between a look at its size and the read.
  std::function<void(FakeHost&)> before_append_read;
  // Runs at every AppendFile::Append, before its bytes land: another
  // program writing in the last moment.
  std::function<void(FakeHost&)> before_append;
  bool sync_fails = false;   // AppendFile::Sync then reports a failure
  bool close_fails = false;  // and AppendFile::Close
  // Every Pause adds to paused, then runs on_pause.
  std::chrono::milliseconds paused{0};
  std::function<void(FakeHost&)> on_pause;

  // How LockFile finds a file's lock when no lock of this host holds it.
  enum class OtherRun {
    kNone,            // free
    kHoldsIt,         // held by another run for longer than the wait
    kReleasesItSoon,  // held, but freed while LockFile waits
    kNoLocks,         // the file system offers no locks
  };
  OtherRun other_run = OtherRun::kNone;
  // The resolved paths whose locks this host holds now.
  std::set<std::string> locked;
  // Whether the log's lock was held at each StartChild, in order.
  std::vector<bool> locked_during_children;
  std::string lock_watched;  // the resolved path locked_during_ watches

 private:
  friend class FakeOutputFile;
  friend class FakeAppendFile;
  friend class FakeFileLock;
  [[nodiscard]] std::string Absolute(const std::string& path) const;
  class View;

  // Notes a write failure's reason; false.
  bool WriteFailed();
  // True, with the reason noted and *status (when given) kReadFailed, when
  // the resolved path found may not be read.
  bool Unreadable(const std::string& found, ReadStatus* status);
  // An input over the bytes of a resolved path, as OpenInput gives it.
  std::unique_ptr<InputFile> InputOver(const std::string& found);
  // The read failure offset of a resolved path, if any.
  [[nodiscard]] std::size_t ReadFailureOffset(const std::string& path) const;

  std::map<std::string, std::string> files_;
  // Which file each name names (its identity), and when it was modified.
  std::map<std::string, std::uint64_t> ids_;
  std::map<std::string, std::int64_t> modified_;
  std::uint64_t last_id_ = 0;
  std::int64_t clock_ticks_ = 0;
  std::set<std::string> unwritable_;
  std::set<std::string> read_only_;
  std::set<std::string> unreadable_;
  std::set<std::string> unappendable_;
  std::map<std::string, std::size_t> read_failures_;
  std::map<std::string, std::size_t> size_limits_;
};

}  // namespace korvane

#endif  // KORVANE_OS_FAKE_HOST_H_
