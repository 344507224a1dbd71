#include "os/host_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/arguments.h"
#include "os/case_folded_path.h"
#include "os/path.h"
#include "text/string_util.h"

// Not declared by every system's headers.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace korvane {

namespace {

// ---------------------------------------------------------------------------
// System calls, retried when a signal interrupts them.

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Closes fd; true when the close reported no error. A close interrupted by
// a signal is not retried: on Linux the descriptor is already gone.
bool CloseFd(int fd) { return ::close(fd) == 0 || errno == EINTR; }

// Writes all of bytes to fd, looping over short writes. False on error.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads up to n bytes; the count read, 0 at the end, -1 on error.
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

// ---------------------------------------------------------------------------
// Finding the files the user names: the disk as the case-folded lookup
// sees it.

class DiskView final : public DirectoryView {
 public:
  [[nodiscard]] bool Exists(const std::string& path) const override {
    return korvane::Exists(path);
  }
  void List(const std::string& dir,
            const std::function<void(std::string_view)>& each) const override {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
      return;
    }
    while (const dirent* e = ::readdir(d)) {
      each(e->d_name);
    }
    ::closedir(d);
  }
};

// The path, as it is on disk, of the existing entry the user named.
std::optional<std::string> ResolveExisting(const std::string& path,
                                           const std::string& cwd) {
  return ResolveExisting(DiskView(), HostAbsolute(path, cwd));
}

// Opens an existing regular file. O_NONBLOCK keeps a FIFO given by mistake
// from blocking the open; it is cleared again once the file is known to be
// regular (where it means nothing anyway).
int OpenRegular(const std::string& path, int flags) {
  const int fd =
      OpenRetrying(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    CloseFd(fd);
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) {
    ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  return fd;
}

// Positions in Korvane's files are 32-bit.
constexpr std::int64_t kMaxWholeFile = INT32_MAX;

// ---------------------------------------------------------------------------
// Files.

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override {
    if (map_ != nullptr) {
      ::munmap(map_, map_size_);
    }
    CloseFd(fd_);
  }

  std::string_view Map() override {
    struct stat st;
    if (map_ != nullptr || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size <= 0 ||
        static_cast<std::uint64_t>(st.st_size) > SIZE_MAX / 2) {
      return {};
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (map == MAP_FAILED) {
      return {};
    }
    // Only where the kernel can fault the pages in ahead and report a read
    // error as such; elsewhere a read error would be a signal on touching
    // the byte, so the file is read instead.
    if (!Populate(map, std::min(size, kPage)) ||
        ::lseek(fd_, st.st_size, SEEK_SET) != st.st_size) {
      ::munmap(map, size);
      return {};
    }
    ::madvise(map, size, MADV_SEQUENTIAL);
    map_ = static_cast<char*>(map);
    map_size_ = size;
    ready_ = std::min(size, kPage);
    return {map_, map_size_};
  }

  bool PrepareMapped(std::size_t done, std::size_t end) override {
    // Whole pages only; the pages let go of are those wholly before done.
    const std::size_t release_to = std::min(done, map_size_) / kPage * kPage;
    if (release_to > released_) {
      ::madvise(map_ + released_, release_to - released_, MADV_DONTNEED);
      released_ = release_to;
    }
    end = std::min(end, map_size_);
    if (end > ready_) {
      const std::size_t to = std::min((end + kPage - 1) / kPage * kPage,
                                      map_size_);
      if (!Populate(map_ + ready_, to - ready_)) {
        return false;
      }
      ready_ = to;
    }
    return true;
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
  // The unit the mapping is prepared and let go of in (a multiple of the
  // page size on every host Korvane runs on).
  static constexpr std::size_t kPage = std::size_t{64} * 1024;

  // Faults in the pages of [at, at + n) of the mapping, reading them from
  // the disk where needed. False on a read error, and where the system
  // cannot do this.
  static bool Populate(void* at, std::size_t n) {
#ifdef MADV_POPULATE_READ
    int rc;
    do {
      rc = ::madvise(at, n, MADV_POPULATE_READ);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
#else
    static_cast<void>(at);
    static_cast<void>(n);
    return false;
#endif
  }

  int fd_;
  bool at_end_ = false;
  bool failed_ = false;
  char* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::size_t ready_ = 0;     // [0, ready_) is faulted in
  std::size_t released_ = 0;  // [0, released_) was let go of
};

// Writes a file in one of two ways: beside its target, into a temporary
// file renamed onto the target on Commit; or, with an empty temp, straight
// into the opened target itself (a FIFO, a device, or a regular file in a
// folder where nothing can be created).
class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string temp, std::string target, std::string dir)
      : fd_(fd),
        temp_(std::move(temp)),
        target_(std::move(target)),
        dir_(std::move(dir)) {}

  ~PosixOutputFile() override {
    if (fd_ >= 0) {
      CloseFd(fd_);
    }
    if (!committed_ && !temp_.empty()) {
      ::unlink(temp_.c_str());
    }
  }

  bool Write(std::string_view bytes) override {
    if (failed_ || fd_ < 0) {
      return false;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) {
      return Flush();
    }
    return true;
  }

  bool Commit() override {
    if (failed_ || fd_ < 0 || !Flush()) {
      failed_ = true;
      return false;
    }
    // A FIFO or a terminal cannot be synced; that is no failure.
    bool ok = ::fsync(fd_) == 0 || errno == EINVAL || errno == ENOTSUP ||
              errno == EROFS;
    ok = CloseFd(fd_) && ok;
    fd_ = -1;
    if (!ok) {
      failed_ = true;
      return false;
    }
    if (temp_.empty()) {
      committed_ = true;
      return true;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
      failed_ = true;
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

 private:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  bool Flush() {
    if (!WriteAll(fd_, buffer_)) {
      failed_ = true;
      return false;
    }
    buffer_.clear();
    return true;
  }

  int fd_;
  std::string temp_;  // empty: written in place
  std::string target_;
  std::string dir_;
  std::string buffer_;
  bool failed_ = false;
  bool committed_ = false;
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
    out->clear();
    if (offset < 0) {
      return false;
    }
    out->resize(n);
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got =
          ::pread(fd_, out->data() + done, n - done,
                  static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (got < 0) {
        if (errno == EINTR) {
          continue;
        }
        out->clear();
        return false;
      }
      if (got == 0) {
        break;
      }
      done += static_cast<std::size_t>(got);
    }
    out->resize(done);
    return true;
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

class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override {
    ::flock(fd_, LOCK_UN);
    CloseFd(fd_);
  }

 private:
  int fd_;
};

// The folder of an absolute path, through its last '/'.
std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1);
}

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

// ---------------------------------------------------------------------------
// The running executable.

std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return std::nullopt;
  }
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::optional<std::string> ExecutableFromProc() {
#if defined(__linux__)
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
#else
  return std::nullopt;
#endif
}

// argv[0] as the shell found it: a name with a '/' is a path, a bare name
// was found along PATH.
std::optional<std::string> ExecutableFromArgv0(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') {
    return std::nullopt;
  }
  const std::string name = argv0;
  if (name.find('/') != std::string::npos) {
    return RealPath(name);
  }
  const char* path_env = std::getenv("PATH");
  if (path_env == nullptr) {
    return std::nullopt;
  }
  const std::string_view search = path_env;
  std::size_t start = 0;
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string_view::npos) {
      end = search.size();
    }
    std::string dir(search.substr(start, end - start));
    if (dir.empty()) {
      dir = ".";
    }
    dir += '/';
    const std::string candidate = dir + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return RealPath(candidate);
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

PosixHost::PosixHost(int argc, char** argv) {
  // A write into a closed pipe then fails with EPIPE, which the run
  // reports, instead of ending the program unseen.
  ::signal(SIGPIPE, SIG_IGN);
  for (int i = 0; i < argc; ++i) {
    args_.emplace_back(argv[i] != nullptr ? argv[i] : "");
  }
  std::optional<std::string> self = ExecutableFromProc();
  if (!self) {
    self = ExecutableFromArgv0(argc > 0 ? argv[0] : nullptr);
  }
  if (args_.empty()) {
    args_.push_back(self.value_or(""));
  } else if (self) {
    args_[0] = *self;
  }
}

void PosixHost::Write(std::string_view text) {
  if (report_to_error()) {
    // What went to standard output before must come first on a screen
    // that shows both.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void PosixHost::WriteStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

bool PosixHost::FlushOutput() {
  const bool flushed = std::fflush(stdout) == 0;
  return flushed && std::ferror(stdout) == 0;
}

DateTime PosixHost::CurrentDateTime() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  const std::time_t secs = ts.tv_sec;
  ::localtime_r(&secs, &tm);
  DateTime dt;
  dt.year = tm.tm_year + 1900;
  dt.month = tm.tm_mon + 1;
  dt.day = tm.tm_mday;
  dt.day_of_week = tm.tm_wday;  // 0 is Sunday
  dt.hour = tm.tm_hour;
  dt.minute = tm.tm_min;
  dt.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
  dt.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return dt;
}

const std::vector<std::string>& PosixHost::Arguments() { return args_; }

std::string PosixHost::CurrentDirectory() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::char_traits<char>::length(buf.data()));
      break;
    }
    if (errno != ERANGE) {
      // The current directory was removed or cannot be read; the root is
      // the only directory that is sure to exist.
      return "/";
    }
    buf.resize(buf.size() * 2);
  }
  if (buf.empty() || buf.back() != '/') {
    buf += '/';
  }
  return buf;
}

std::string PosixHost::SystemConfigDirectory() {
  std::string prefix = KORVANE_INSTALL_PREFIX;
  while (!prefix.empty() && prefix.back() == '/') {
    prefix.pop_back();
  }
  if (prefix.empty() || prefix == "/usr") {
    return "/etc/";
  }
  return prefix + "/etc/";
}

std::optional<std::string> PosixHost::LocateFile(
    std::string_view name, const std::vector<std::string>& dirs) {
  const std::string cwd = CurrentDirectory();
  for (const std::string& dir : dirs) {
    std::string candidate = dir;
    if (!candidate.empty() && !IsPathSeparator(candidate.back())) {
      candidate += '/';
    }
    candidate.append(name);
    std::optional<std::string> found = ResolveExisting(candidate, cwd);
    struct stat st;
    if (found && ::stat(found->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      return found;
    }
  }
  return std::nullopt;
}

std::unique_ptr<InputFile> PosixHost::OpenInput(const std::string& path) {
  std::optional<std::string> found = ResolveExisting(path, CurrentDirectory());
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
  ReadStatus ignored = ReadStatus::kOk;
  ReadStatus& outcome = status != nullptr ? *status : ignored;
  outcome = ReadStatus::kNotFound;
  std::optional<std::string> found = ResolveExisting(path, CurrentDirectory());
  if (!found) {
    return std::nullopt;
  }
  const int fd = OpenRegular(*found, O_RDONLY);
  if (fd < 0) {
    return std::nullopt;
  }
  std::optional<std::string> result;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size <= kMaxWholeFile) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[64 * 1024];
    bool ok = true;
    for (;;) {
      const ssize_t got = ReadSome(fd, buf, sizeof buf);
      if (got < 0) {
        ok = false;
        outcome = ReadStatus::kReadFailed;
        break;
      }
      if (got == 0) {
        break;
      }
      bytes.append(buf, static_cast<std::size_t>(got));
      if (static_cast<std::int64_t>(bytes.size()) > kMaxWholeFile) {
        ok = false;  // grew past the limit while being read
        break;
      }
    }
    if (ok) {
      outcome = ReadStatus::kOk;
      result = std::move(bytes);
    }
  }
  CloseFd(fd);
  return result;
}

std::optional<FileId> PosixHost::FileIdentity(const std::string& path) {
  std::optional<std::string> found = ResolveExisting(path, CurrentDirectory());
  struct stat st;
  if (!found || ::stat(found->c_str(), &st) != 0) {
    return std::nullopt;
  }
  return FileId{static_cast<std::uint64_t>(st.st_dev),
                static_cast<std::uint64_t>(st.st_ino)};
}

LockResult PosixHost::LockFile(const std::string& path, bool wait) {
  std::optional<std::string> found = ResolveExisting(path, CurrentDirectory());
  if (!found) {
    return {};
  }
  const int fd = OpenRegular(*found, O_RDONLY);
  if (fd < 0) {
    return {};
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + (wait ? LockWait() : std::chrono::milliseconds(0));
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return {LockState::kHeld, std::make_unique<PosixFileLock>(fd)};
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EWOULDBLOCK && errno != EAGAIN) {
      CloseFd(fd);  // no locks on this file system
      return {LockState::kUnsupported, nullptr};
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      CloseFd(fd);
      return {LockState::kBusy, nullptr};
    }
    const auto pause = std::min<Clock::duration>(
        deadline - now, std::chrono::milliseconds(50));
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count();
    const timespec ts{static_cast<std::time_t>(ns / 1'000'000'000),
                      static_cast<long>(ns % 1'000'000'000)};
    ::nanosleep(&ts, nullptr);
  }
}

std::unique_ptr<OutputFile> PosixHost::CreateOutput(const std::string& path) {
  const std::string abs = HostAbsolute(path, CurrentDirectory());
  std::string name;
  const DiskView disk;
  std::optional<std::string> dir = ResolveDirectory(disk, abs, &name);
  if (!dir || name.empty()) {
    return nullptr;
  }
  // A file of that name in another letter case is replaced; otherwise the
  // name is created as given. A symbolic link is followed to the file it
  // names, as a shell's ">" follows it.
  const std::optional<std::string> target =
      FollowLinks(*dir + MatchEntry(disk, *dir, name).value_or(name));
  if (!target) {
    return nullptr;
  }
  struct stat st;
  const bool exists = ::stat(target->c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    return nullptr;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A FIFO or a device is written in place; replacing it with a regular
    // file would leave its reader waiting, or the device gone.
    const int fd =
        OpenRetrying(target->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      return nullptr;
    }
    return std::make_unique<PosixOutputFile>(fd, "", *target, "");
  }

  const std::string folder = FolderOf(*target);
  std::string temp = folder + ".korvane-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (!exists) {
      return nullptr;
    }
    // Nothing can be created beside it (a folder the user may not write
    // to), but the file itself may be writable: write it in place.
    const int in_place = OpenRetrying(
        target->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (in_place < 0) {
      return nullptr;
    }
    return std::make_unique<PosixOutputFile>(in_place, "", *target, "");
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
  return std::make_unique<PosixOutputFile>(fd, std::move(temp), *target,
                                           folder);
}

std::unique_ptr<AppendFile> PosixHost::OpenAppend(const std::string& path) {
  std::optional<std::string> found = ResolveExisting(path, CurrentDirectory());
  if (!found) {
    return nullptr;
  }
  const int fd = OpenRegular(*found, O_RDWR | O_APPEND);
  if (fd < 0) {
    return nullptr;
  }
  return std::make_unique<PosixAppendFile>(fd);
}

namespace {

// A child that could not be started, with the system's reason.
ChildResult NotStarted(int err) {
  ChildResult result;
  result.reason = std::strerror(err);
  return result;
}

}  // namespace

ChildResult PosixHost::StartChild(const std::string& program,
                                  const std::string& tail) {
  // What Korvane printed so far must come before the child's own output.
  std::fflush(stdout);
  if (program.empty()) {
    return NotStarted(ENOENT);
  }
  // No shell is involved: every word reaches the child as it stands, so an
  // area name such as "A;touch X" is one argument and nothing more.
  std::vector<std::string> words = SplitAtBlanks(tail);
  std::vector<char*> argv;
  argv.reserve(words.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);

  // The child gets the default action for SIGPIPE back, which this
  // program ignores for itself.
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  sigset_t defaults;
  ::sigemptyset(&defaults);
  ::sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  const int err = program.find('/') != std::string::npos
                      ? ::posix_spawn(&pid, program.c_str(), nullptr, &attr,
                                      argv.data(), environ)
                      : ::posix_spawnp(&pid, program.c_str(), nullptr, &attr,
                                       argv.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  if (err != 0) {
    return NotStarted(err);
  }
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    return {true, 1};
  }
  if (WIFEXITED(status)) {
    return {true, WEXITSTATUS(status)};
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = ::strsignal(sig);
    return {true, 128 + sig, {},
            name != nullptr ? name : "signal " + std::to_string(sig)};
  }
  return {true, 1};
}

}  // namespace korvane
