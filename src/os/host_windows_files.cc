// The Windows host's files that are read or appended to.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/host_windows.h"
#include "os/host_windows_io.h"
#include "os/whole_file.h"

namespace korvane {

namespace {

using windows::Chunk;
using windows::FullPath;
using windows::Handle;
using windows::IsDeviceNamespace;
using windows::LongForm;
using windows::OpenDiskFile;
using windows::WriteAll;

// Reads from front to back at the handle's own file position. Both flags stay set once set: after
// the end or an error, Read gives 0 without asking the system again, and only Failed tells the two
// apart.
class WindowsInputFile final : public InputFile {
 public:
  explicit WindowsInputFile(HANDLE h) : h_(h) {}

  std::size_t Read(char* buf, std::size_t n) override {
    if (at_end_ || n == 0) {
      return 0;
    }
    DWORD got = 0;
    // Chunk may cut the request, so a result shorter than n does not mean the end; callers read on
    // until they get 0.
    if (::ReadFile(h_.Get(), buf, Chunk(n), &got, nullptr) == 0) {
      at_end_ = true;
      failed_ = ::GetLastError() != ERROR_HANDLE_EOF;
      return 0;
    }
    // A synchronous disk read reports the end as a success with no bytes.
    if (got == 0) {
      at_end_ = true;
      return 0;
    }
    return got;
  }

  [[nodiscard]] bool Failed() const override { return failed_; }

 private:
  Handle h_;
  bool at_end_ = false;
  bool failed_ = false;
};

// ReadAt and Append each pass an offset of their own, so neither depends on where the other left
// the file position. The object owns the handle and closes it when destroyed.
class WindowsAppendFile final : public AppendFile {
 public:
  explicit WindowsAppendFile(HANDLE h) : h_(h) {}

  std::int64_t Size() override {
    LARGE_INTEGER size;
    if (::GetFileSizeEx(h_.Get(), &size) == 0) {
      return -1;
    }
    return size.QuadPart;
  }

  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    return ReadRangeThrough(
        offset, n, out,
        [this](char* buf, std::size_t count, std::uint64_t at) -> std::int64_t {
          // The system takes the 64-bit offset in two halves: 0x100000005 becomes OffsetHigh 1 and
          // Offset 5.
          OVERLAPPED where{};
          where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
          where.OffsetHigh = static_cast<DWORD>(at >> 32);
          DWORD got = 0;
          if (::ReadFile(h_.Get(), buf, Chunk(count), &got, &where) == 0) {
            // With an explicit offset, a read at or past the end fails with ERROR_HANDLE_EOF
            // instead of succeeding with 0 bytes. Passing it on as 0 keeps the end apart from a
            // real error, which is -1.
            return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
          }
          return got;
        });
  }

  // Sets the end of the file without moving the file position. A size beyond the present end makes
  // the file longer.
  bool Truncate(std::int64_t size) override {
    if (size < 0) {
      return false;
    }
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return ::SetFileInformationByHandle(h_.Get(), FileEndOfFileInfo, &end,
                                        sizeof end) != 0;
  }

  // Every write lands at the current end of the file, also after a Truncate
  // and after what a tosser appended meanwhile.
  bool Append(std::string_view bytes) override {
    return WriteAll(h_.Get(), bytes, /*at_end=*/true);
  }

 private:
  Handle h_;
};

}  // namespace

std::unique_ptr<InputFile> WindowsHost::OpenInput(const std::string& path) {
  const HANDLE h = OpenDiskFile(path, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  return std::make_unique<WindowsInputFile>(h);
}

std::optional<std::string> WindowsHost::ReadWholeFile(const std::string& path,
                                                      ReadStatus* status) {
  // Set before anything can fail, so both early returns below report "not found", also when the
  // file opened but its size could not be had.
  SetNotFound(status);
  Handle h(OpenDiskFile(path, GENERIC_READ));
  if (!h.Valid()) {
    return std::nullopt;
  }
  LARGE_INTEGER size;
  if (::GetFileSizeEx(h.Get(), &size) == 0) {
    return std::nullopt;
  }
  return ReadWholeThrough(
      size.QuadPart,
      [&h](char* buf, std::size_t n) -> std::int64_t {
        DWORD got = 0;
        if (::ReadFile(h.Get(), buf, Chunk(n), &got, nullptr) == 0) {
          return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
        }
        return got;
      },
      status);
}

// Does not go through OpenDiskFile, which refuses folders.
std::optional<FileId> WindowsHost::FileIdentity(const std::string& path) {
  const std::wstring full = FullPath(Widen(path));
  if (full.empty() || IsDeviceNamespace(full)) {
    return std::nullopt;
  }
  // No access asked: the identity of a file held open without sharing can
  // be had too. Links are followed; a folder has an identity as well.
  Handle h(::CreateFileW(LongForm(full).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!h.Valid() || ::GetFileInformationByHandle(h.Get(), &info) == 0) {
    return std::nullopt;
  }
  // The index is unique only within its volume, hence the serial number beside it. The high half
  // is widened before the shift, as shifting a 32-bit value by 32 is undefined: high 2 and low 5
  // give 0x200000005.
  return FileId{
      info.dwVolumeSerialNumber,
      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::unique_ptr<AppendFile> WindowsHost::OpenAppend(const std::string& path) {
  // ReadAt needs the read access, Truncate and Append the write access. A missing log is not
  // created, since OpenDiskFile opens existing files only.
  const HANDLE h = OpenDiskFile(path, GENERIC_READ | GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  return std::make_unique<WindowsAppendFile>(h);
}

}  // namespace korvane
