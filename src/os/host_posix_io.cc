/*
 * Holds the system calls that the host's methods share, for descriptors, disk lookups and lists of
 * folders. A path usually passes through ResolveOnDisk, which searches the disk by way of
 * DiskView, and then OpenRegular, whose error value IsMissing and ErrorText interpret. Opens and
 * writes give up on an interruption once a stop signal came, while ReadSome keeps trying.
 */
#include "os/host_posix_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "os/path.h"

namespace korvane::posix {

// Whether a call that a signal interrupted is made again: not once a stop
// signal came (an open of a FIFO that nobody reads, or a write into a full
// pipe, could otherwise wait for ever), so that the run can end.
bool Retry(int err) { return err == EINTR && StopSignal() == 0; }

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && Retry(errno));
  return fd;
}

// An interrupted close counts as done: Linux has released the number by then, and closing again
// could hit a file that another thread just opened.
bool CloseFd(int fd) { return ::close(fd) == 0 || errno == EINTR; }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (Retry(errno)) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ssize_t ReadSome(int fd, char* buf, std::size_t n) {
  ssize_t got;
  do {
    got = ::read(fd, buf, n);
  } while (got < 0 && errno == EINTR);
  return got;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool DiskView::Exists(const std::string& path) const {
  return posix::Exists(path);
}

void DiskView::List(const std::string& dir,
                    const std::function<void(std::string_view)>& each) const {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    each(e->d_name);
  }
  ::closedir(d);
}

std::optional<std::string> ResolveOnDisk(const std::string& path,
                                         const std::string& cwd) {
  return ResolveExisting(DiskView(), HostAbsolute(path, cwd));
}

// O_NONBLOCK keeps the open of a FIFO from waiting for its other end; it is taken off again once
// the file proves regular.
int OpenRegular(const std::string& path, int flags, int* error) {
  const int fd =
      OpenRetrying(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (error != nullptr) {
      *error = errno;
    }
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // 0 marks something that opened but is no regular file, which IsMissing treats as missing.
    if (error != nullptr) {
      *error = 0;
    }
    CloseFd(fd);
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) {
    ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  return fd;
}

bool IsMissing(int error) {
  return error == 0 || error == ENOENT || error == ENOTDIR || error == EISDIR;
}

std::string ErrorText(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  // "/a/b" gives "/a/". Without a slash, npos + 1 wraps to 0 and the result is empty.
  return path.substr(0, path.rfind('/') + 1);
}

std::vector<std::string> SearchFolders(std::string_view search) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  // Runs once more when start equals the size, so "/bin:" gives "/bin/" and "./", and an empty
  // list gives "./".
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string_view::npos) {
      end = search.size();
    }
    std::string dir(search.substr(start, end - start));
    start = end + 1;
    if (dir.empty()) {
      dir = ".";
    }
    folders.push_back(dir + '/');
  }
  return folders;
}

}  // namespace korvane::posix
