// The POSIX host's files that are read or appended to.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/host_posix.h"
#include "os/host_posix_io.h"
#include "os/whole_file.h"

namespace korvane {

namespace {

using posix::CloseFd;
using posix::ErrorText;
using posix::IsMissing;
using posix::OpenRegular;
using posix::ReadSome;
using posix::ResolveOnDisk;
using posix::WriteAll;

// Reads one descriptor in two ways. ReadRange names its offsets and leaves the file position
// alone, while Read goes on from that position. RangeSize links the two: it puts the position at
// the size it returns, so a later Read gives only what was added since. The object owns fd and
// closes it; the failure note is borrowed and must outlive it.
class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, FailureNote& failures)
      : fd_(fd), failures_(failures) {}
  ~PosixInputFile() override { CloseFd(fd_); }

  // 0 means that the file can't be read in ranges and Read has to be used. That covers an empty
  // file as well as one under /proc, whose size says 0 although it has bytes.
  std::size_t RangeSize() override {
    struct stat st;
    // The sign is tested before the cast, which would turn a negative size into a huge one. The
    // seek comes last, so the position moves only for a file that passed the other tests.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<std::uint64_t>(st.st_size) > SIZE_MAX / 2 ||
        ::lseek(fd_, st.st_size, SEEK_SET) != st.st_size) {
      return 0;
    }
    return static_cast<std::size_t>(st.st_size);
  }

  // out needs room for end - begin bytes. An empty range is kRead and leaves out untouched; after
  // any other result than kRead, out may be partly filled.
  RangeRead ReadRange(std::size_t begin, std::size_t end, char* out) override {
    // pread moves no file position, so any thread may ask for any range.
    // The file is read, never mapped: a file cut short while it is read is
    // a short read here, not a signal on touching a page it lost.
    while (begin < end) {
      const ssize_t got =
          ::pread(fd_, out, end - begin, static_cast<off_t>(begin));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        failures_.Note(ErrorText(errno));
        return RangeRead::kFailed;
      }
      // The file now ends before end. With 1000 bytes left, the range 950 to 1050 first gets 50
      // bytes, then 0 at offset 1000, and is cut short.
      if (got == 0) {
        failures_.Note("it was cut short while being read");
        return RangeRead::kCutShort;
      }
      begin += static_cast<std::size_t>(got);
      out += got;
    }
    return RangeRead::kRead;
  }

  // The end is final: once a read gave nothing or failed, later calls return 0 without touching
  // the file. Since 0 stands for both cases, the caller asks Failed() which one it was. Asking for
  // 0 bytes does not count as reaching the end.
  std::size_t Read(char* buf, std::size_t n) override {
    if (at_end_ || n == 0) {
      return 0;
    }
    const ssize_t got = ReadSome(fd_, buf, n);
    if (got <= 0) {
      at_end_ = true;
      failed_ = got < 0;
      if (failed_) {
        failures_.Note(ErrorText(errno));
      }
      return 0;
    }
    return static_cast<std::size_t>(got);
  }

  // Tells of Read alone; a range that failed shows only in what ReadRange returned.
  [[nodiscard]] bool Failed() const override { return failed_; }

 private:
  int fd_;
  FailureNote& failures_;
  bool at_end_ = false;
  bool failed_ = false;
};

// Works at offsets that each call names, or at the end for Append, so the file position is left to
// the Reader. It owns fd_, which is -1 once Close succeeded. OpenRead uses this class too, with a
// descriptor that the system refuses to write through.
class PosixAppendFile final : public AppendFile {
 public:
  PosixAppendFile(int fd, FailureNote& failures)
      : fd_(fd), failures_(failures) {}
  ~PosixAppendFile() override {
    // Still open here when Close was not called, or when it failed and left the spare descriptor.
    if (fd_ >= 0) {
      CloseFd(fd_);
    }
  }

  std::int64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      failures_.Note(ErrorText(errno));
      return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
  }

  // The lambda makes one successful pread at most, which may give fewer bytes than asked, and
  // passes 0 on for the end of the file and a negative count for a failure.
  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    return ReadRangeThrough(
        offset, n, out,
        [this](char* buf, std::size_t count, std::uint64_t at) -> std::int64_t {
          ssize_t got;
          do {
            got = ::pread(fd_, buf, count, static_cast<off_t>(at));
          } while (got < 0 && errno == EINTR);
          if (got < 0) {
            failures_.Note(ErrorText(errno));
          }
          return got;
        });
  }

  // A size beyond the current end makes the file longer, filled with zero bytes, as ftruncate
  // does.
  bool Truncate(std::int64_t size) override {
    if (size < 0) {
      return false;
    }
    int r;
    do {
      r = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      failures_.Note(ErrorText(errno));
    }
    return r == 0;
  }

  // The file is open with O_APPEND, so every write lands at the current
  // end, also after a Truncate.
  bool Append(std::string_view bytes) override {
    if (fd_ < 0) {
      return false;
    }
    // A failed write may have left the first part of bytes in the file. A caller that wants all or
    // nothing takes Size() beforehand and calls Truncate with it afterwards.
    if (!WriteAll(fd_, bytes)) {
      failures_.Note(ErrorText(errno));
      return false;
    }
    return true;
  }

  // The flag belongs to the open file, not to this call, so an Append on another thread must not
  // run meanwhile: without O_APPEND it would write at the file position instead of the end.
  bool WriteAt(std::int64_t offset, std::string_view bytes) override {
    // Under O_APPEND, pwrite appends wherever it is told to write (Linux),
    // so the flag is set aside for this write.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (fd_ < 0 || offset < 0 || flags < 0 ||
        ::fcntl(fd_, F_SETFL, flags & ~O_APPEND) != 0) {
      return false;
    }
    bool ok = true;
    while (ok && !bytes.empty()) {
      const ssize_t put =
          ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (put < 0 && errno == EINTR) {
        continue;
      }
      // A pwrite that puts nothing ends the loop as a failure; going on could repeat it for ever.
      ok = put > 0;
      if (ok) {
        // After a short write the rest follows on: of 10 bytes for offset 100, with 4 written, 6
        // remain for offset 104.
        bytes.remove_prefix(static_cast<std::size_t>(put));
        offset += put;
      }
    }
    // The flags are restored first in this condition, so that it also happens after a failed write
    // and a later Append lands at the end again.
    return ::fcntl(fd_, F_SETFL, flags) == 0 && ok;
  }

  // Asked of the descriptor, not of a path, so it stays the same when the file is renamed.
  // Comparing it with FileIdentity of the path shows whether the name now leads to another file.
  std::optional<FileId> Identity() override {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
      return std::nullopt;
    }
    return FileId{static_cast<std::uint64_t>(st.st_dev),
                  static_cast<std::uint64_t>(st.st_ino)};
  }

  std::unique_ptr<InputFile> Reader() override {
    // A second descriptor of the same open file: this object reads and
    // writes at offsets it names, so the position they share is the
    // reader's alone.
    const int fd = fd_ < 0 ? -1 : ::dup(fd_);
    if (fd < 0) {
      return nullptr;
    }
    // This rewinds the shared position, so an earlier Reader that is still in use would start over
    // as well.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      CloseFd(fd);
      return nullptr;
    }
    return std::make_unique<PosixInputFile>(fd, failures_);
  }

  bool Sync() override {
    int r;
    do {
      r = ::fsync(fd_);
    } while (r != 0 && errno == EINTR);
    if (fd_ >= 0 && r != 0) {
      failures_.Note(ErrorText(errno));
    }
    return fd_ >= 0 && r == 0;
  }

  bool Close() override {
    // A close that fails (a network file system reporting a lost write)
    // leaves a spare descriptor, through which what was written can still
    // be taken back.
    if (fd_ < 0) {
      return false;
    }
    // Duplicated before the close, because afterwards the number may no longer be valid. If dup
    // fails, the file is closed without a spare and fd_ becomes -1 either way.
    const int spare = ::dup(fd_);
    const bool closed = CloseFd(fd_);
    if (!closed) {
      failures_.Note(ErrorText(errno));
    }
    fd_ = spare;
    if (closed && spare >= 0) {
      CloseFd(spare);
      fd_ = -1;
    }
    return closed;
  }

 private:
  int fd_;
  FailureNote& failures_;
};

}  // namespace

namespace {

// Opens the existing regular file path for reading: -1 when it cannot,
// *status (when given) telling whether it is missing or exists but could
// not be opened (the reason then noted).
int OpenForReading(const std::string& path, const std::string& cwd,
                   FailureNote& failures, ReadStatus* status) {
  SetNotFound(status);
  std::optional<std::string> found = ResolveOnDisk(path, cwd);
  if (!found) {
    return -1;
  }
  int error = 0;
  const int fd = OpenRegular(*found, O_RDONLY, &error);
  // OpenRegular reports 0 for something that opened but is no regular file, and IsMissing counts
  // that as missing. A device therefore stays kNotFound, while a file without read permission
  // (EACCES) becomes kReadFailed.
  if (fd < 0 && !IsMissing(error)) {
    failures.Note(ErrorText(error));
    if (status != nullptr) {
      *status = ReadStatus::kReadFailed;
    }
  }
  // On success *status still says not found; the caller sets the final value.
  return fd;
}

}  // namespace

std::unique_ptr<InputFile> PosixHost::OpenInput(const std::string& path,
                                                ReadStatus* status) {
  const int fd = OpenForReading(path, CurrentDirectory(), Failures(), status);
  if (fd < 0) {
    return nullptr;
  }
  if (status != nullptr) {
    *status = ReadStatus::kOk;
  }
  return std::make_unique<PosixInputFile>(fd, Failures());
}

std::optional<std::string> PosixHost::ReadWholeFile(const std::string& path,
                                                    ReadStatus* status) {
  const int fd = OpenForReading(path, CurrentDirectory(), Failures(), status);
  if (fd < 0) {
    return std::nullopt;
  }
  SetNotFound(status);
  std::optional<std::string> result;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    result = ReadWholeThrough(
        static_cast<std::int64_t>(st.st_size),
        [this, fd](char* buf, std::size_t n) -> std::int64_t {
          // ReadSome goes on from the file position, so each call of the lambda delivers the bytes
          // after the last ones.
          const ssize_t got = ReadSome(fd, buf, n);
          if (got < 0) {
            Failures().Note(ErrorText(errno));
          }
          return got;
        },
        status);
  }
  CloseFd(fd);
  return result;
}

std::optional<FileId> PosixHost::FileIdentity(const std::string& path) {
  std::optional<std::string> found = ResolveOnDisk(path, CurrentDirectory());
  struct stat st;
  if (!found || ::stat(found->c_str(), &st) != 0) {
    return std::nullopt;
  }
  return FileId{static_cast<std::uint64_t>(st.st_dev),
                static_cast<std::uint64_t>(st.st_ino)};
}

std::unique_ptr<AppendFile> PosixHost::OpenAppend(const std::string& path) {
  std::optional<std::string> found = ResolveOnDisk(path, CurrentDirectory());
  if (!found) {
    return nullptr;
  }
  int error = 0;
  // Without O_CREAT a missing file stays missing. Reading is asked for too, since ReadAt and
  // Reader use this same descriptor.
  const int fd = OpenRegular(*found, O_RDWR | O_APPEND, &error);
  if (fd < 0) {
    if (!IsMissing(error)) {
      Failures().Note(ErrorText(error));
    }
    return nullptr;
  }
  return std::make_unique<PosixAppendFile>(fd, Failures());
}

std::unique_ptr<AppendFile> PosixHost::OpenRead(const std::string& path) {
  std::optional<std::string> found = ResolveOnDisk(path, CurrentDirectory());
  if (!found) {
    return nullptr;
  }
  const int fd = OpenRegular(*found, O_RDONLY);
  if (fd < 0) {
    return nullptr;
  }
  return std::make_unique<PosixAppendFile>(fd, Failures());
}

// An empty dir means the current folder. The result is empty both for a folder without regular
// files and for one that can't be opened, and its order is that of readdir, not sorted.
std::vector<FolderFile> PosixHost::ListFolder(const std::string& dir) {
  std::vector<FolderFile> files;
  std::optional<std::string> found =
      ResolveOnDisk(dir.empty() ? std::string(".") : dir, CurrentDirectory());
  if (!found) {
    return files;
  }
  DIR* d = ::opendir(found->c_str());
  if (d == nullptr) {
    return files;
  }
  // Keeps the root folder from getting a second slash: "/" stays as it is, "/var/log" becomes
  // "/var/log/".
  const std::string prefix = found->ends_with('/') ? *found : *found + "/";
  while (const struct dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    struct stat st;
    // stat follows links, so a link to a regular file is listed with its target's time. An entry
    // whose target is gone, or that was deleted since readdir gave it, fails here and is left out.
    if (name == "." || name == ".." ||
        ::stat((prefix + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
#if defined(__APPLE__)
    const struct timespec& m = st.st_mtimespec;
#else
    const struct timespec& m = st.st_mtim;
#endif
    // Nanoseconds since the epoch: 1000 s and 5 ns give 1000000000005. The cast comes before the
    // multiplication, which a 32-bit time_t would overflow.
    files.push_back({name, static_cast<std::int64_t>(m.tv_sec) * 1'000'000'000 +
                               m.tv_nsec});
  }
  ::closedir(d);
  return files;
}

}  // namespace korvane
