// The Windows host's /w files.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "os/buffered_output.h"
#include "os/host_windows.h"
#include "os/host_windows_io.h"

namespace korvane {

namespace {

using windows::AppendWithCrLf;
using windows::ErrorText;
using windows::FinalPath;
using windows::FullPath;
using windows::Handle;
using windows::IsDeviceNamespace;
using windows::LongForm;
using windows::Spelled;
using windows::WriteAll;

// A /w file. A file on disk is written to a temporary file beside it, which
// replaces it on Commit; a device (NUL, CON, a printer port) or a pipe is
// written in place, never replaced.
class WindowsOutputFile final : public BufferedOutputFile {
 public:
  // In place.
  WindowsOutputFile(HANDLE device, FailureNote& failures)
      : h_(device), failures_(failures) {}
  // Beside the target, which gets the attributes attributes.
  WindowsOutputFile(HANDLE temp_file, std::wstring temp, std::wstring target,
                    DWORD attributes, FailureNote& failures)
      : h_(temp_file),
        temp_(std::move(temp)),
        target_(std::move(target)),
        attributes_(attributes),
        failures_(failures) {}

  ~WindowsOutputFile() override {
    h_.Close();
    if (!committed_ && !temp_.empty()) {
      ::DeleteFileW(temp_.c_str());
    }
  }

 private:
  void Gather(std::string* piece, std::string_view bytes) override {
    AppendWithCrLf(piece, bytes);
  }

  bool WriteOut(std::string_view bytes) override {
    if (!WriteAll(h_.Get(), bytes)) {
      failures_.Note(ErrorText(::GetLastError()));
      return false;
    }
    return true;
  }

  bool Finish() override {
    if (temp_.empty()) {
      committed_ = h_.Close();
      if (!committed_) {
        failures_.Note(ErrorText(::GetLastError()));
      }
      return committed_;
    }
    bool ok = ::FlushFileBuffers(h_.Get()) != 0;
    ok = h_.Close() && ok;
    // The renamed file keeps the attributes it has here.
    ok = ok && (attributes_ == FILE_ATTRIBUTE_NORMAL ||
                ::SetFileAttributesW(temp_.c_str(), attributes_) != 0);
    if (!ok || ::MoveFileExW(
                   temp_.c_str(), target_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
      failures_.Note(ErrorText(::GetLastError()));
      return false;
    }
    committed_ = true;
    return true;
  }

  Handle h_;
  std::wstring temp_;  // empty: written in place
  std::wstring target_;
  DWORD attributes_ = FILE_ATTRIBUTE_NORMAL;
  FailureNote& failures_;
  bool committed_ = false;
};

// The attributes that a file written anew keeps of the one it replaces, as
// writing it in place would keep them: hidden, system and the like, and the
// archive attribute, which a changed file always gets.
DWORD KeptAttributes(DWORD old) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                          FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
  return (old & kKept) | FILE_ATTRIBUTE_ARCHIVE;
}

// Whether the file with attrs may not be written: the read-only attribute,
// which a shell's ">" and the final rename would both meet.
bool IsReadOnly(DWORD attrs) {
  return attrs != INVALID_FILE_ATTRIBUTES &&
         (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attrs & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace

std::optional<std::string> WindowsHost::WriteRefusal(const std::string& path) {
  const std::wstring given = FullPath(Widen(path));
  if (given.empty() || IsDeviceNamespace(given) ||
      !IsReadOnly(::GetFileAttributesW(LongForm(given).c_str()))) {
    return std::nullopt;
  }
  return windows::SystemReason(ERROR_ACCESS_DENIED);
}

std::unique_ptr<OutputFile> WindowsHost::CreateOutput(const std::string& path) {
  std::unique_ptr<OutputFile> out = CreateOutputFile(path);
  if (out == nullptr) {
    Failures().Note(ErrorText(::GetLastError()));
  }
  return out;
}

std::unique_ptr<OutputFile> WindowsHost::CreateOutputFile(
    const std::string& path) {
  const std::wstring given = FullPath(Widen(path));
  if (given.empty()) {
    return nullptr;
  }
  // A device or a pipe is written in place: /wNUL discards, /wCON writes to
  // the console. Its name may stand in any folder ("C:\BBS\NUL").
  {
    const HANDLE h =
        ::CreateFileW(LongForm(given).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (::GetFileType(h) != FILE_TYPE_DISK) {
        return std::make_unique<WindowsOutputFile>(h, Failures());
      }
      ::CloseHandle(h);
    } else if (IsDeviceNamespace(given)) {
      return nullptr;
    }
  }
  // An existing file is replaced where its links lead, keeping the spelling
  // of its name (a file of that name in another letter case is replaced).
  const DWORD attrs = ::GetFileAttributesW(LongForm(given).c_str());
  const bool exists = attrs != INVALID_FILE_ATTRIBUTES;
  // A read-only file is refused before anything is written, not by the
  // rename at the end.
  if (exists &&
      ((attrs & FILE_ATTRIBUTE_DIRECTORY) != 0 || IsReadOnly(attrs))) {
    ::SetLastError(IsReadOnly(attrs) ? ERROR_ACCESS_DENIED
                                     : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::wstring target = exists ? FinalPath(given) : Spelled(given);
  const std::size_t slash = target.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == target.size()) {
    return nullptr;
  }
  const std::wstring dir = target.substr(0, slash + 1);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring temp =
        dir + L".korvane-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
        std::to_wstring(::GetTickCount() + counter++) + L".tmp";
    const HANDLE h =
        ::CreateFileW(LongForm(temp).c_str(), GENERIC_WRITE, 0, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      return std::make_unique<WindowsOutputFile>(
          h, LongForm(temp), LongForm(target),
          exists ? KeptAttributes(attrs) : FILE_ATTRIBUTE_NORMAL, Failures());
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (!exists) {
    return nullptr;
  }
  // Nothing can be created beside it (a folder the user may not write to),
  // but the file itself may be writable: write it in place.
  const HANDLE in_place =
      ::CreateFileW(LongForm(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                    nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in_place == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  return std::make_unique<WindowsOutputFile>(in_place, Failures());
}

std::string WindowsHost::WhyNotCreatable(const std::string& path) {
  const std::wstring given = FullPath(Widen(path));
  if (given.empty()) {
    return ErrorText(ERROR_INVALID_NAME);
  }
  if (IsDeviceNamespace(given)) {
    return {};
  }
  const DWORD attrs = ::GetFileAttributesW(LongForm(given).c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    // A folder cannot be replaced; a read-only file is refused as a
    // shell's ">" refuses it.
    const bool refused = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
                         (attrs & FILE_ATTRIBUTE_READONLY) != 0;
    return refused ? ErrorText(ERROR_ACCESS_DENIED) : std::string();
  }
  const std::wstring target = Spelled(given);
  const std::size_t slash = target.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == target.size()) {
    return ErrorText(ERROR_INVALID_NAME);
  }
  const DWORD folder =
      ::GetFileAttributesW(LongForm(target.substr(0, slash + 1)).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES ||
      (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return ErrorText(ERROR_PATH_NOT_FOUND);
  }
  return {};
}

}  // namespace korvane
