// What the POSIX host's units share: system calls retried when a signal
// interrupts them, and the disk as the case-folded lookup sees it.
#ifndef KORVANE_OS_HOST_POSIX_IO_H_
#define KORVANE_OS_HOST_POSIX_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace korvane::posix

#endif  // KORVANE_OS_HOST_POSIX_IO_H_
