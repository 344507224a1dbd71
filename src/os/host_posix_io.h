// What the POSIX host's units share: system calls retried when a signal
// interrupts them (opens and writes not once a stop signal came), and the
// disk as the case-folded lookup sees it.
#ifndef KORVANE_OS_HOST_POSIX_IO_H_
#define KORVANE_OS_HOST_POSIX_IO_H_

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/case_folded_path.h"

namespace korvane::posix {

int OpenRetrying(const char* path, int flags, mode_t mode = 0);

// Closes fd; true when the close reported no error. A close interrupted by
// a signal is not retried: on Linux the descriptor is already gone.
bool CloseFd(int fd);

// Writes all of bytes to fd, looping over short writes. False on error.
bool WriteAll(int fd, std::string_view bytes);

// Reads up to n bytes; the count read, 0 at the end, -1 on error.
ssize_t ReadSome(int fd, char* buf, std::size_t n);

bool Exists(const std::string& path);

// The disk as the case-folded lookup sees it.
class DiskView final : public DirectoryView {
 public:
  [[nodiscard]] bool Exists(const std::string& path) const override;
  void List(const std::string& dir,
            const std::function<void(std::string_view)>& each) const override;
};

// The path, as it is on disk, of the existing entry the user named.
std::optional<std::string> ResolveOnDisk(const std::string& path,
                                         const std::string& cwd);

// Opens an existing regular file. O_NONBLOCK keeps a FIFO given by mistake
// from blocking the open; it is cleared again once the file is known to be
// regular (where it means nothing anyway). On failure (-1), *error (when
// given) is the open's errno, or 0 when the file opened is no regular file.
int OpenRegular(const std::string& path, int flags, int* error = nullptr);

// Whether an open that failed with error (OpenRegular's) found nothing to
// open: the file is missing, a directory or no regular file. Any other
// failure (no permission, too many open files, an I/O error) is a file that
// exists but cannot be used.
bool IsMissing(int error);

// The system's reason for errno error, as it words it.
std::string ErrorText(int error);

// The folder of an absolute path, through its last '/'.
std::string FolderOf(const std::string& path);

// The folders of a search path such as PATH's value, in order, each ending
// in '/'; an empty entry is the current directory ("./").
std::vector<std::string> SearchFolders(std::string_view search);

// From now on SIGINT, SIGTERM and SIGHUP are noted (the first one kept)
// and passed on to the child that ChildSignals watches, instead of ending
// the program. Those that the parent left ignored stay ignored.
void CatchStopSignals();

// The first stop signal that came since CatchStopSignals; 0 while none.
int StopSignal();

// The stop signals around one child: created before it is started (the
// signals are held back meanwhile, so that none can fall between the start
// and the moment the child is known), told when it runs and when it has
// ended (before it is reaped, so that a signal never reaches a process
// that merely took its number).
class ChildSignals {
 public:
  ChildSignals();
  ~ChildSignals();
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  // The signal mask the program had before: the child's own.
  [[nodiscard]] const sigset_t& MaskBefore() const { return mask_before_; }
  // pid runs: a stop signal that came already is passed on to it, those
  // that come from now on by the handler.
  void Running(pid_t pid);
  // The child has ended (it is not reaped yet): no signal goes to it any
  // more, and they are held back again until this is destroyed.
  void Ended();

 private:
  sigset_t mask_before_;
};

}  // namespace korvane::posix

#endif  // KORVANE_OS_HOST_POSIX_IO_H_
