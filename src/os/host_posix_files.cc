// The POSIX host's files that are read or appended to.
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

#include "os/host_posix.h"
#include "os/host_posix_io.h"
#include "os/whole_file.h"

namespace korvane {

namespace {

using posix::CloseFd;
using posix::OpenRegular;
using posix::ReadSome;
using posix::ResolveOnDisk;
using posix::WriteAll;

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { CloseFd(fd_); }

  std::size_t RangeSize() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<std::uint64_t>(st.st_size) > SIZE_MAX / 2 ||
        ::lseek(fd_, st.st_size, SEEK_SET) != st.st_size) {
      return 0;
    }
    return static_cast<std::size_t>(st.st_size);
  }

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
        return RangeRead::kFailed;
      }
      if (got == 0) {
        return RangeRead::kCutShort;
      }
      begin += static_cast<std::size_t>(got);
      out += got;
    }
    return RangeRead::kRead;
  }

  std::size_t Read(char* buf, std::size_t n) override {
    if (at_end_ || n == 0) {
      return 0;
    }
    const ssize_t got = ReadSome(fd_, buf, n);
    if (got <= 0) {
      at_end_ = true;
      failed_ = got < 0;
      return 0;
    }
    return static_cast<std::size_t>(got);
  }

  [[nodiscard]] bool Failed() const override { return failed_; }

 private:
  int fd_;
  bool at_end_ = false;
  bool failed_ = false;
};

class PosixAppendFile final : public AppendFile {
 public:
  explicit PosixAppendFile(int fd) : fd_(fd) {}
  ~PosixAppendFile() override { CloseFd(fd_); }

  std::int64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
  }

  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    return ReadRangeThrough(
        offset, n, out,
        [this](char* buf, std::size_t count, std::uint64_t at) -> std::int64_t {
          ssize_t got;
          do {
            got = ::pread(fd_, buf, count, static_cast<off_t>(at));
          } while (got < 0 && errno == EINTR);
          return got;
        });
  }

  bool Truncate(std::int64_t size) override {
    if (size < 0) {
      return false;
    }
    int r;
    do {
      r = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    return r == 0;
  }

  // The file is open with O_APPEND, so every write lands at the current
  // end, also after a Truncate.
  bool Append(std::string_view bytes) override { return WriteAll(fd_, bytes); }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<InputFile> PosixHost::OpenInput(const std::string& path) {
  std::optional<std::string> found = ResolveOnDisk(path, CurrentDirectory());
  if (!found) {
    return nullptr;
  }
  const int fd = OpenRegular(*found, O_RDONLY);
  if (fd < 0) {
    return nullptr;
  }
  return std::make_unique<PosixInputFile>(fd);
}

std::optional<std::string> PosixHost::ReadWholeFile(const std::string& path,
                                                    ReadStatus* status) {
  SetNotFound(status);
  std::optional<std::string> found = ResolveOnDisk(path, CurrentDirectory());
  if (!found) {
    return std::nullopt;
  }
  const int fd = OpenRegular(*found, O_RDONLY);
  if (fd < 0) {
    return std::nullopt;
  }
  std::optional<std::string> result;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    result = ReadWholeThrough(
        static_cast<std::int64_t>(st.st_size),
        [fd](char* buf, std::size_t n) -> std::int64_t {
          return ReadSome(fd, buf, n);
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
  const int fd = OpenRegular(*found, O_RDWR | O_APPEND);
  if (fd < 0) {
    return nullptr;
  }
  return std::make_unique<PosixAppendFile>(fd);
}

}  // namespace korvane
