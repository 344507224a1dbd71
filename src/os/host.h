// Everything Korvane asks of the operating system.
//
// The program's logic never touches files, processes, the clock or the
// arguments itself: it asks a Host. PosixHost (host_posix.cc) is the real
// form; FakeHost (fake_host.h, test targets only) keeps files in memory,
// records the children it was asked to start and captures standard output.
//
// Paths handed to a Host are host paths as the user or a setting wrote them.
// A file that is to be read or appended to and does not exist under its exact
// name is looked up again with every component compared ignoring the case of
// a to z (an exact match wins; of several others, the first in byte order).
#ifndef KORVANE_OS_HOST_H_
#define KORVANE_OS_HOST_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/input_file.h"

namespace korvane {

struct DateTime {
  int year = 0;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int day_of_week = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// How opening a file for reading, or reading all of it, ended.
enum class ReadStatus {
  kOk,
  kNotFound,  // missing, a directory, not a regular file
  // It exists but could not be opened (no permission, too many open files,
  // an I/O error), or a read failed before the end of the file.
  kReadFailed,
};

// The system's reason for the latest failure that a host or a file it handed
// out met, as the system words it ("Permission denied"). The files of a
// parallel reader may note one from several threads at once.
class FailureNote {
 public:
  void Note(std::string reason) {
    const std::lock_guard<std::mutex> hold(mutex_);
    reason_ = std::move(reason);
  }
  [[nodiscard]] std::string Reason() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return reason_;
  }

 private:
  mutable std::mutex mutex_;
  std::string reason_;
};

// Which file a path names on its device: two paths with equal identities
// are the same file, whatever links lead to it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// An exclusive advisory lock on a whole file, held until destroyed.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  virtual ~FileLock() = default;
};

enum class LockState {
  kHeld,         // the lock is ours (FileLock below)
  kBusy,         // another process holds it
  kUnsupported,  // the file system offers no locks: go ahead unlocked
  kNotFound,     // the file cannot be opened
  kStopped,      // a stop signal came while waiting (Host::StopIfAsked)
};

struct LockResult {
  LockState state = LockState::kNotFound;
  std::unique_ptr<FileLock> lock;  // set when state is kHeld
};

// A file being written, the way a shell's ">" writes it but safer. A regular
// file (existing or new) is written beside its name and renamed into place
// on Commit, keeping the permission bits of the file it replaces: nothing is
// visible under the name until Commit succeeds, and destroying an
// uncommitted OutputFile discards what was written. Where nothing can be
// created beside it, an existing regular file is written in place. A
// symbolic link is followed (the file it names is replaced or created); a
// FIFO or a device is opened and written in place, never replaced.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  virtual ~OutputFile() = default;

  // Returns false when the bytes could not be written; later calls then fail
  // too.
  virtual bool Write(std::string_view bytes) = 0;
  // Flushes, syncs and renames into place. Returns false on any failure.
  virtual bool Commit() = 0;
};

// An existing file opened for appending, which may also be read and cut.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  virtual ~AppendFile() = default;

  // Current size in bytes, or -1 on failure.
  virtual std::int64_t Size() = 0;
  // Reads up to n bytes at offset into *out (replacing its contents).
  // Returns false on failure.
  virtual bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) = 0;
  // Cuts the file to size bytes. Returns false on failure.
  virtual bool Truncate(std::int64_t size) = 0;
  // Appends at the current end of the file. Returns false on failure.
  virtual bool Append(std::string_view bytes) = 0;

  // Writes bytes over the file's bytes at offset (the end of the file is
  // not moved on by it unless bytes reach beyond it). Returns false on
  // failure.
  virtual bool WriteAt(std::int64_t offset, std::string_view bytes) = 0;
  // The identity of the open file, wherever its name now leads;
  // std::nullopt when it cannot be had.
  virtual std::optional<FileId> Identity() = 0;
  // Reads the open file from its start, as OpenInput reads a file: the
  // bytes of this file, whatever its name names meanwhile. nullptr when
  // that cannot be had.
  virtual std::unique_ptr<InputFile> Reader() = 0;
  // Makes what was written reach the disk. Returns false on failure.
  virtual bool Sync() = 0;
  // Closes the file, checking that the close succeeded. Where it did not,
  // the file can still be read and written through this object (to take
  // back what was written); once it did, every other call fails.
  virtual bool Close() = 0;
};

// A regular file of a folder, as ListFolder gives it.
struct FolderFile {
  std::string name;  // the name in the folder, as the file system spells it
  // When it was last modified, in nanoseconds of the host's clock; only
  // compared with each other.
  std::int64_t modified = 0;
};

struct ChildResult {
  ChildResult() = default;
  ChildResult(bool started_in, int exit_code_in, std::string reason_in = {},
              std::string signal_name_in = {})
      : started(started_in),
        exit_code(exit_code_in),
        reason(std::move(reason_in)),
        signal_name(std::move(signal_name_in)) {}

  bool started = false;     // false: the program could not be started at all
  int exit_code = 0;        // the child's exit status; 128 + S after signal S
  std::string reason;       // not started: the system's reason, as it words it
  std::string signal_name;  // ended by a signal: its name; else empty
};

class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // Writes report text (banner, report and trace lines, warnings, errors)
  // as it stands, no line end added: to standard output, or to standard
  // error while ReportToStandardError(true) holds.
  virtual void Write(std::string_view text) = 0;

  // Writes text to standard output as it stands, wherever the report goes:
  // the command lines of write mode.
  virtual void WriteStandardOutput(std::string_view text) = 0;

  // From now on the report goes to standard error (on: so that standard
  // output carries nothing but the command lines) or to standard output.
  // The order of all lines stays as written.
  void ReportToStandardError(bool on) { report_to_error_ = on; }
  [[nodiscard]] bool ReportToError() const { return report_to_error_; }

  // Writes text to standard error as it stands, wherever the report goes:
  // the message that standard output could not be written.
  virtual void WriteStandardError(std::string_view text) = 0;

  // Flushes standard output (where the host holds any of it back). False
  // when any of it could not be written (a full disk, a closed pipe).
  virtual bool FlushOutput() = 0;

  // The first write of standard output or error that failed, as the name
  // of the stream and the system's reason in parentheses ("standard output
  // (Broken pipe)"); empty while every write went out. Each line written
  // leaves the program at once, so a failure shows at the line that met it.
  [[nodiscard]] const std::string& OutputFailure() const {
    return output_failure_;
  }

  // From now on SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break
  // and the console closing) no longer end the program where it stands:
  // the first is noted and passed on to a rebuild program that is running,
  // which is waited for, and the run ends at its next StopIfAsked. A signal
  // that the program's parent left ignored stays ignored. Called once, by
  // the program's entry.
  virtual void CatchStopSignals() {}

  // The signal (on Windows the console event) that asked the run to end:
  // its name as the system words it ("Terminated") and the exit code the
  // run then ends with (128 + the signal's number).
  struct Interruption {
    std::string name;
    int exit_code = 0;
  };
  // The first that came; std::nullopt while none has.
  virtual std::optional<Interruption> Interrupted() { return std::nullopt; }

  // Ends the run (throws RunStopped) when a signal asked it to end:
  // "Error: interrupted (NAME)" and its exit code; or else when standard
  // output or error could not be written: "Error: unable to write " and
  // OutputFailure(), exit code 3. Called between the steps of a run, on its
  // one thread, never while a rebuild program runs.
  void StopIfAsked();

  // Local time.
  virtual DateTime CurrentDateTime() = 0;

  // The arguments as the shell split them; element 0 is the running
  // executable's own path, symbolic links resolved.
  virtual const std::vector<std::string>& Arguments() = 0;

  // The current directory in host form, ending with its separator ('/';
  // '\' on Windows, where it is a drive or network path).
  virtual std::string CurrentDirectory() = 0;

  // The system configuration directory of an installed copy: "/etc" when
  // installed under /usr, else "etc" under the install prefix. Ends with '/'.
  // Empty where the host has none (Windows).
  virtual std::string SystemConfigDirectory() = 0;

  // The full path of the first of dirs (in order) that holds a regular
  // file called name, as the file system spells it; std::nullopt when none
  // does. Each directory may be given with or without a final separator.
  virtual std::optional<std::string> LocateFile(
      std::string_view name, const std::vector<std::string>& dirs) = 0;

  // Opens an existing file for reading. nullptr when it cannot be opened,
  // *status (when given) telling whether it is missing (kNotFound) or exists
  // but could not be opened (kReadFailed).
  virtual std::unique_ptr<InputFile> OpenInput(
      const std::string& path, ReadStatus* status = nullptr) = 0;

  // The whole contents of an existing file; std::nullopt when it cannot be
  // opened or read, *status (when given) telling which.
  virtual std::optional<std::string> ReadWholeFile(
      const std::string& path, ReadStatus* status = nullptr) = 0;

  // The identity of the existing file that path names (links followed),
  // found as OpenInput finds it; std::nullopt when there is none.
  virtual std::optional<FileId> FileIdentity(const std::string& path) = 0;

  // Takes the exclusive advisory lock on the existing file path. kTryOnce
  // answers at once; kWait tries for up to the host's lock wait (LockWait)
  // before answering kBusy.
  enum class LockMode { kTryOnce, kWait };
  virtual LockResult LockFile(const std::string& path, LockMode mode) = 0;

  // How long LockFile waits for a lock another run holds. Tests shorten it.
  [[nodiscard]] std::chrono::milliseconds LockWait() const {
    return lock_wait_;
  }
  void SetLockWait(std::chrono::milliseconds wait) { lock_wait_ = wait; }

  // Why a file cannot be written at path, as a shell's ">" would refuse it:
  // it exists (found as CreateOutput finds it) and the user may not write
  // it (POSIX: no write permission; Windows: the read-only attribute). The
  // system's reason, as it words it; std::nullopt when nothing forbids it
  // (a file that does not exist yet included).
  virtual std::optional<std::string> WriteRefusal(const std::string& path) {
    static_cast<void>(path);
    return std::nullopt;
  }

  // Starts writing a file that replaces path on Commit. nullptr when not
  // even the temporary file can be created.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path) = 0;

  // Opens an existing regular file for appending; never creates one.
  // nullptr when it does not exist or cannot be opened (the reason noted).
  virtual std::unique_ptr<AppendFile> OpenAppend(const std::string& path) = 0;
  // Opens an existing regular file to be read at any offset: an AppendFile
  // whose writes fail. nullptr as OpenAppend.
  virtual std::unique_ptr<AppendFile> OpenRead(const std::string& path) = 0;

  // The regular files of the folder dir (links followed), found as
  // OpenInput finds a file; empty when there is no such folder.
  virtual std::vector<FolderFile> ListFolder(const std::string& dir) = 0;

  // Waits for pause to pass.
  virtual void Pause(std::chrono::milliseconds pause) = 0;

  // How long a run waits for the tosser to finish the log's last line
  // before it gives up on its completion entry. Tests shorten it.
  [[nodiscard]] std::chrono::milliseconds LineEndWait() const {
    return line_end_wait_;
  }
  void SetLineEndWait(std::chrono::milliseconds wait) { line_end_wait_ = wait; }

  // Why StartChild could not start program, worded as StartChild words it;
  // empty when it could: the program is found and is a regular file the
  // user may execute (on Windows, and no batch file). Starts nothing.
  virtual std::string WhyNotStartable(const std::string& program) = 0;

  // Why CreateOutput(path) could not create or replace the file, as the
  // system words it; empty when it could. Creates and opens nothing.
  virtual std::string WhyNotCreatable(const std::string& path) = 0;

  // Starts program with the argument text tail, split at blanks into
  // separate arguments (empty words dropped), without any shell, and waits
  // for it to end. A program name holding '/' is run as that file; a bare
  // name is searched along PATH.
  virtual ChildResult StartChild(const std::string& program,
                                 const std::string& tail) = 0;

  // The system's reason for the latest failure of a file or output service
  // of this host (opening, reading, writing, syncing, renaming; also by a
  // file it handed out), as the system words it: the run shows it in
  // parentheses after its "unable to read/write" lines. Empty when none was
  // noted.
  [[nodiscard]] std::string FailureReason() const { return failures_.Reason(); }
  // Where the host forms and their files note those reasons.
  FailureNote& Failures() { return failures_; }

 protected:
  // Keeps the first failure of a write to stream ("standard output") with
  // the system's reason for it.
  void NoteOutputFailed(std::string_view stream, std::string_view reason);

 private:
  bool report_to_error_ = false;
  std::string output_failure_;
  FailureNote failures_;
  std::chrono::milliseconds lock_wait_{std::chrono::seconds(60)};
  std::chrono::milliseconds line_end_wait_{std::chrono::seconds(2)};
};

}  // namespace korvane

#endif  // KORVANE_OS_HOST_H_
