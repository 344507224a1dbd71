// The POSIX host's /w files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "os/buffered_output.h"
#include "os/case_folded_path.h"
#include "os/host_posix.h"
#include "os/host_posix_io.h"
#include "os/path.h"

namespace korvane {

namespace {

using posix::CloseFd;
using posix::DiskView;
using posix::ErrorText;
using posix::FolderOf;
using posix::OpenRetrying;
using posix::WriteAll;

// Writes a file in one of two ways: beside its target, into a temporary
// file renamed onto the target on Commit; or, with an empty temp, straight
// into the opened target itself (a FIFO, a device, or a regular file in a
// folder where nothing can be created).
class PosixOutputFile final : public BufferedOutputFile {
 public:
  PosixOutputFile(int fd, std::string temp, std::string target, std::string dir,
                  FailureNote& failures)
      : fd_(fd),
        temp_(std::move(temp)),
        target_(std::move(target)),
        dir_(std::move(dir)),
        failures_(failures) {}

  ~PosixOutputFile() override {
    if (fd_ >= 0) {
      CloseFd(fd_);
    }
    if (!committed_ && !temp_.empty()) {
      ::unlink(temp_.c_str());
    }
  }

 private:
  bool WriteOut(std::string_view bytes) override {
    if (fd_ >= 0 && WriteAll(fd_, bytes)) {
      return true;
    }
    failures_.Note(ErrorText(errno));
    return false;
  }

  bool Finish() override {
    // A FIFO or a terminal cannot be synced; that is no failure.
    bool ok = ::fsync(fd_) == 0 || errno == EINVAL || errno == ENOTSUP ||
              errno == EROFS;
    if (!ok) {
      failures_.Note(ErrorText(errno));
    }
    if (!CloseFd(fd_) && ok) {
      failures_.Note(ErrorText(errno));
      ok = false;
    }
    fd_ = -1;
    if (!ok) {
      return false;
    }
    if (temp_.empty()) {
      committed_ = true;
      return true;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
      failures_.Note(ErrorText(errno));
      return false;
    }
    committed_ = true;
    // Make the rename itself durable; a file system that cannot sync a
    // directory has still renamed the file.
    const int dfd =
        OpenRetrying(dir_.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (dfd >= 0) {
      ::fsync(dfd);
      CloseFd(dfd);
    }
    return true;
  }

  int fd_;
  std::string temp_;  // empty: written in place
  std::string target_;
  std::string dir_;
  FailureNote& failures_;
  bool committed_ = false;
};

// Follows path while it is a symbolic link, to the path of the file (or of
// the missing file) it finally names. std::nullopt for a loop or a link
// that cannot be read.
std::optional<std::string> FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return path;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
      return std::nullopt;
    }
    link.resize(static_cast<std::size_t>(n));
    if (link.front() == '/') {
      path = std::move(link);
    } else {
      path = FolderOf(path).append(link);
    }
  }
  return std::nullopt;
}

// The file that writing path writes: a file of that name in another letter
// case is replaced, otherwise the name is created as given; a symbolic link
// is followed to the file it names, as a shell's ">" follows it.
// std::nullopt when there is no such place, with *error telling why.
std::optional<std::string> OutputTarget(const std::string& path,
                                        const std::string& cwd, int* error) {
  const std::string abs = HostAbsolute(path, cwd);
  std::string name;
  const DiskView disk;
  std::optional<std::string> dir = ResolveDirectory(disk, abs, &name);
  if (!dir || name.empty()) {
    *error = name.empty() && dir ? EISDIR : ENOENT;
    return std::nullopt;
  }
  *error = ELOOP;
  return FollowLinks(*dir + MatchEntry(disk, *dir, name).value_or(name));
}

}  // namespace

std::optional<std::string> PosixHost::WriteRefusal(const std::string& path) {
  int error = 0;
  const std::optional<std::string> target =
      OutputTarget(path, CurrentDirectory(), &error);
  // The effective user's permission, as a shell's ">" meets it (for root
  // that is every file of a file system mounted for writing).
  if (!target ||
      ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) == 0 ||
      errno == ENOENT) {
    return std::nullopt;
  }
  return std::strerror(errno);
}

std::unique_ptr<OutputFile> PosixHost::CreateOutput(const std::string& path) {
  int error = 0;
  const std::optional<std::string> target =
      OutputTarget(path, CurrentDirectory(), &error);
  if (!target) {
    Failures().Note(ErrorText(error));
    return nullptr;
  }
  struct stat st;
  const bool exists = ::stat(target->c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    Failures().Note(ErrorText(EISDIR));
    return nullptr;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A FIFO or a device is written in place; replacing it with a regular
    // file would leave its reader waiting, or the device gone.
    const int fd =
        OpenRetrying(target->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      Failures().Note(ErrorText(errno));
      return nullptr;
    }
    return std::make_unique<PosixOutputFile>(fd, "", *target, "", Failures());
  }

  const std::string folder = FolderOf(*target);
  std::string temp = folder + ".korvane-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (!exists) {
      Failures().Note(ErrorText(errno));
      return nullptr;
    }
    // Nothing can be created beside it (a folder the user may not write
    // to), but the file itself may be writable: write it in place.
    const int in_place = OpenRetrying(
        target->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (in_place < 0) {
      Failures().Note(ErrorText(errno));
      return nullptr;
    }
    return std::make_unique<PosixOutputFile>(in_place, "", *target, "",
                                             Failures());
  }
  // The new file keeps the permissions of the one it replaces, or gets
  // those of any newly created file.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  return std::make_unique<PosixOutputFile>(fd, std::move(temp), *target, folder,
                                           Failures());
}

std::string PosixHost::WhyNotCreatable(const std::string& path) {
  const std::string abs = HostAbsolute(path, CurrentDirectory());
  std::string name;
  const DiskView disk;
  const std::optional<std::string> dir = ResolveDirectory(disk, abs, &name);
  if (!dir || name.empty()) {
    return ErrorText(dir ? EISDIR : ENOENT);
  }
  const std::optional<std::string> target =
      FollowLinks(*dir + MatchEntry(disk, *dir, name).value_or(name));
  if (!target) {
    return ErrorText(ELOOP);
  }
  const std::string folder = FolderOf(*target);
  struct stat st;
  if (::stat(target->c_str(), &st) != 0) {
    // Created beside nothing: the folder must take a new file.
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? std::string()
                                                      : ErrorText(errno);
  }
  if (S_ISDIR(st.st_mode)) {
    return ErrorText(EISDIR);
  }
  // A regular file is written beside and renamed, or else in place; a FIFO
  // or a device only in place.
  if (S_ISREG(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0) {
    return {};
  }
  return ::access(target->c_str(), W_OK) == 0 ? std::string()
                                              : ErrorText(errno);
}

}  // namespace korvane
