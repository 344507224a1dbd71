// The Windows host's files that are read or appended to.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/host_windows.h"
#include "os/host_windows_io.h"
#include "os/whole_file.h"

namespace korvane {

namespace {

using windows::Chunk;
using windows::ErrorText;
using windows::FullPath;
using windows::Handle;
using windows::IsDeviceNamespace;
using windows::LongForm;
using windows::Narrow;
using windows::OpenDiskFile;
using windows::WriteAll;

class WindowsInputFile final : public InputFile {
 public:
  WindowsInputFile(HANDLE h, FailureNote& failures)
      : h_(h), failures_(failures) {}

  std::size_t Read(char* buf, std::size_t n) override {
    if (at_end_ || n == 0) {
      return 0;
    }
    DWORD got = 0;
    if (::ReadFile(h_.Get(), buf, Chunk(n), &got, nullptr) == 0) {
      at_end_ = true;
      const DWORD error = ::GetLastError();
      failed_ = error != ERROR_HANDLE_EOF;
      if (failed_) {
        failures_.Note(ErrorText(error));
      }
      return 0;
    }
    if (got == 0) {
      at_end_ = true;
      return 0;
    }
    return got;
  }

  [[nodiscard]] bool Failed() const override { return failed_; }

 private:
  Handle h_;
  FailureNote& failures_;
  bool at_end_ = false;
  bool failed_ = false;
};

// A file read from its start at positions of its own: the handle's file
// pointer is shared with the handle it was duplicated from, whose reads at
// offsets move it.
class WindowsOffsetInputFile final : public InputFile {
 public:
  explicit WindowsOffsetInputFile(HANDLE h) : h_(h) {}

  std::size_t Read(char* buf, std::size_t n) override {
    if (at_end_ || n == 0) {
      return 0;
    }
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(pos_ & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(pos_ >> 32);
    DWORD got = 0;
    if (::ReadFile(h_.Get(), buf, Chunk(n), &got, &where) == 0) {
      at_end_ = true;
      failed_ = ::GetLastError() != ERROR_HANDLE_EOF;
      return 0;
    }
    if (got == 0) {
      at_end_ = true;
      return 0;
    }
    pos_ += got;
    return got;
  }

  [[nodiscard]] bool Failed() const override { return failed_; }

 private:
  Handle h_;
  std::uint64_t pos_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

class WindowsAppendFile final : public AppendFile {
 public:
  WindowsAppendFile(HANDLE h, FailureNote& failures)
      : h_(h), failures_(failures) {}

  std::int64_t Size() override {
    LARGE_INTEGER size;
    if (::GetFileSizeEx(h_.Get(), &size) == 0) {
      failures_.Note(ErrorText(::GetLastError()));
      return -1;
    }
    return size.QuadPart;
  }

  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    return ReadRangeThrough(
        offset, n, out,
        [this](char* buf, std::size_t count, std::uint64_t at) -> std::int64_t {
          OVERLAPPED where{};
          where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
          where.OffsetHigh = static_cast<DWORD>(at >> 32);
          DWORD got = 0;
          if (::ReadFile(h_.Get(), buf, Chunk(count), &got, &where) == 0) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) {
              return 0;
            }
            failures_.Note(ErrorText(error));
            return -1;
          }
          return got;
        });
  }

  bool Truncate(std::int64_t size) override {
    if (size < 0) {
      return false;
    }
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (::SetFileInformationByHandle(h_.Get(), FileEndOfFileInfo, &end,
                                     sizeof end) == 0) {
      failures_.Note(ErrorText(::GetLastError()));
      return false;
    }
    return true;
  }

  // Every write lands at the current end of the file, also after a Truncate
  // and after what a tosser appended meanwhile.
  bool Append(std::string_view bytes) override {
    if (!h_.Valid()) {
      return false;
    }
    if (!WriteAll(h_.Get(), bytes, /*at_end=*/true)) {
      failures_.Note(ErrorText(::GetLastError()));
      return false;
    }
    return true;
  }

  bool WriteAt(std::int64_t offset, std::string_view bytes) override {
    if (!h_.Valid() || offset < 0) {
      return false;
    }
    while (!bytes.empty()) {
      OVERLAPPED where{};
      where.Offset =
          static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
      where.OffsetHigh =
          static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
      DWORD done = 0;
      if (::WriteFile(h_.Get(), bytes.data(), Chunk(bytes.size()), &done,
                      &where) == 0 ||
          done == 0) {
        return false;
      }
      bytes.remove_prefix(done);
      offset += done;
    }
    return true;
  }

  std::optional<FileId> Identity() override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!h_.Valid() || ::GetFileInformationByHandle(h_.Get(), &info) == 0) {
      return std::nullopt;
    }
    return FileId{
        info.dwVolumeSerialNumber,
        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  }

  std::unique_ptr<InputFile> Reader() override {
    // A second handle of the same open file, read at positions of its own.
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!h_.Valid() || ::DuplicateHandle(::GetCurrentProcess(), h_.Get(),
                                         ::GetCurrentProcess(), &copy, 0, FALSE,
                                         DUPLICATE_SAME_ACCESS) == 0) {
      return nullptr;
    }
    return std::make_unique<WindowsOffsetInputFile>(copy);
  }

  bool Sync() override {
    return h_.Valid() && ::FlushFileBuffers(h_.Get()) != 0;
  }

  bool Close() override {
    // A close that fails leaves a spare handle, through which what was
    // written can still be taken back.
    if (!h_.Valid()) {
      return false;
    }
    HANDLE spare = INVALID_HANDLE_VALUE;
    ::DuplicateHandle(::GetCurrentProcess(), h_.Get(), ::GetCurrentProcess(),
                      &spare, 0, FALSE, DUPLICATE_SAME_ACCESS);
    const bool closed = h_.Close();
    if (closed) {
      ::CloseHandle(spare);
    } else {
      h_.Reset(spare);
    }
    return closed;
  }

 private:
  Handle h_;
  FailureNote& failures_;
};

// Whether an open that failed with error found nothing to open: the file
// is missing, a directory, a device or no file on disk. Any other failure
// (no access, a sharing violation, an I/O error) is a file that exists but
// cannot be used.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
         error == ERROR_BAD_NET_NAME || error == ERROR_INVALID_DRIVE ||
         error == ERROR_DIRECTORY || error == ERROR_SUCCESS;
}

// OpenDiskFile for reading, telling in *status (when given) whether the
// file is missing or exists but could not be opened (the reason noted).
HANDLE OpenForReading(const std::string& path, FailureNote& failures,
                      ReadStatus* status) {
  SetNotFound(status);
  ::SetLastError(ERROR_SUCCESS);
  const HANDLE h = OpenDiskFile(path, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A folder cannot be opened as a file at all: it is no file, not one
    // that is shut to the user.
    const std::wstring full = FullPath(Widen(path));
    const DWORD attrs = full.empty()
                            ? INVALID_FILE_ATTRIBUTES
                            : ::GetFileAttributesW(LongForm(full).c_str());
    const bool folder = attrs != INVALID_FILE_ATTRIBUTES &&
                        (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!IsMissing(error) && !folder) {
      failures.Note(ErrorText(error));
      if (status != nullptr) {
        *status = ReadStatus::kReadFailed;
      }
    }
  }
  return h;
}

}  // namespace

std::unique_ptr<InputFile> WindowsHost::OpenInput(const std::string& path,
                                                  ReadStatus* status) {
  const HANDLE h = OpenForReading(path, Failures(), status);
  if (h == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  if (status != nullptr) {
    *status = ReadStatus::kOk;
  }
  return std::make_unique<WindowsInputFile>(h, Failures());
}

std::optional<std::string> WindowsHost::ReadWholeFile(const std::string& path,
                                                      ReadStatus* status) {
  Handle h(OpenForReading(path, Failures(), status));
  if (!h.Valid()) {
    return std::nullopt;
  }
  LARGE_INTEGER size;
  if (::GetFileSizeEx(h.Get(), &size) == 0) {
    return std::nullopt;
  }
  return ReadWholeThrough(
      size.QuadPart,
      [this, &h](char* buf, std::size_t n) -> std::int64_t {
        DWORD got = 0;
        if (::ReadFile(h.Get(), buf, Chunk(n), &got, nullptr) == 0) {
          const DWORD error = ::GetLastError();
          if (error == ERROR_HANDLE_EOF) {
            return 0;
          }
          Failures().Note(ErrorText(error));
          return -1;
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
  ::SetLastError(ERROR_SUCCESS);
  const HANDLE h = OpenDiskFile(path, GENERIC_READ | GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (!IsMissing(error)) {
      Failures().Note(ErrorText(error));
    }
    return nullptr;
  }
  return std::make_unique<WindowsAppendFile>(h, Failures());
}

std::unique_ptr<AppendFile> WindowsHost::OpenRead(const std::string& path) {
  const HANDLE h = OpenDiskFile(path, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  return std::make_unique<WindowsAppendFile>(h, Failures());
}

std::vector<FolderFile> WindowsHost::ListFolder(const std::string& dir) {
  std::vector<FolderFile> files;
  const std::wstring full = FullPath(Widen(dir.empty() ? "." : dir));
  if (full.empty() || IsDeviceNamespace(full)) {
    return files;
  }
  std::wstring pattern = full;
  if (pattern.back() != L'\\' && pattern.back() != L'/') {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileW(LongForm(pattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    return files;
  }
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      continue;
    }
    const std::uint64_t ticks =
        (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    // 100-nanosecond ticks.
    files.push_back(
        {Narrow(data.cFileName), static_cast<std::int64_t>(ticks) * 100});
  } while (::FindNextFileW(find, &data) != 0);
  ::FindClose(find);
  return files;
}

void WindowsHost::Pause(std::chrono::milliseconds pause) {
  ::Sleep(static_cast<DWORD>(pause.count()));
}

}  // namespace korvane
