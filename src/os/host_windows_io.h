// What the Windows host's units share: texts between the program's code
// page and the system's UTF-16, handles, and paths in the forms the file
// functions take.
#ifndef KORVANE_OS_HOST_WINDOWS_IO_H_
#define KORVANE_OS_HOST_WINDOWS_IO_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "os/windows_api.h"

namespace korvane::windows {

// The system's UTF-16 as ANSI code-page text.
std::string Narrow(std::wstring_view wide);

// The system's reason for error (a GetLastError code), as it words it,
// without the full stop and line end that end its messages.
std::string ErrorText(DWORD error);

// Appends text to out with every '\n' written as CR LF, the line end of
// this host.
void AppendWithCrLf(std::string* out, std::string_view text);

// The system's reason for error, as it words it, without the full stop
// and line end that end its messages; a "%1" in it names program.
std::string SystemReason(DWORD error, const std::string& program = {});

// From now on Ctrl-C, Ctrl-Break and the console closing are noted (the
// first one kept) instead of ending the program. Programs on the same
// console receive them themselves.
void CatchConsoleEvents();

// The first console event that came since CatchConsoleEvents, as its
// CTRL_*_EVENT number plus one; 0 while none.
int ConsoleEvent();

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  [[nodiscard]] HANDLE Get() const { return h_; }
  [[nodiscard]] bool Valid() const {
    return h_ != INVALID_HANDLE_VALUE && h_ != nullptr;
  }
  // Closes the handle; true when that reported no error.
  bool Close() {
    bool ok = true;
    if (Valid()) {
      ok = ::CloseHandle(h_) != 0;
    }
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }
  // Closes the handle held and holds h instead.
  void Reset(HANDLE h) {
    Close();
    h_ = h;
  }

 private:
  HANDLE h_;
};

// The text a system function gives that fills a buffer of size characters
// and returns the text's length when it fits, the size it needs when it
// does not, and 0 on failure; std::nullopt on failure.
std::optional<std::wstring> SystemText(
    const std::function<DWORD(wchar_t* buf, DWORD size)>& fill,
    std::size_t first_size = MAX_PATH);

// Every read and write asks for at most this much at once.
DWORD Chunk(std::size_t n);

// Writes all of bytes to h (at the current end of the file with at_end).
// False on error.
bool WriteAll(HANDLE h, std::string_view bytes, bool at_end = false);

// The full path of path, or empty when there is none.
std::wstring FullPath(const std::wstring& path);

bool IsSeparator(wchar_t c);

// The form of a full path that the file functions take at any length: past
// MAX_PATH characters, a drive path needs the prefix "\\?\" and a network
// path "\\?\UNC\".
std::wstring LongForm(const std::wstring& full);

// A name of the Win32 device namespace (NUL, CON, COM1 as GetFullPathNameW
// gives them).
bool IsDeviceNamespace(const std::wstring& full);

// The full path with every component as the file system spells it; parts
// that cannot be looked up stay as they are.
std::wstring Spelled(const std::wstring& full);

// The full path of the existing file full names, with links followed and
// spelled as the file system spells it; full itself when that cannot be
// found out.
std::wstring FinalPath(const std::wstring& full);

// Opens an existing file that is a file on disk (not a device, a pipe or a
// directory) with the given access, sharing read, write and delete, so that
// a tosser may go on writing its log meanwhile.
HANDLE OpenDiskFile(const std::string& path, DWORD access);

// Whether path names an existing entry that is not a directory.
bool IsExistingFile(const std::wstring& path);

}  // namespace korvane::windows

#endif  // KORVANE_OS_HOST_WINDOWS_IO_H_
