#include "os/host_windows_io.h"

#include <algorithm>

#include "os/host_windows.h"

namespace korvane {

// ---------------------------------------------------------------------------
// Texts. The program's bytes are ANSI code-page text; the system's paths,
// arguments and environment are UTF-16.

std::wstring Widen(std::string_view text) {
  // The system call treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) {
    return {};
  }
  const int size =
      static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX));
  // The first call only measures, the second fills. If measuring fails, n is 0 and the result is
  // empty.
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) {
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), n);
  }
  return wide;
}

namespace windows {

std::string ErrorText(DWORD error) {
  char* text = nullptr;
  ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0,
                   nullptr);
  std::string reason = text != nullptr ? text : "";
  ::LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

// Characters the code page lacks are replaced, so a narrowed path need not lead back to the same
// file.
std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int size =
      static_cast<int>(std::min<std::size_t>(wide.size(), INT32_MAX));
  const int n = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0,
                                      nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(n, 0)), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, text.data(), n, nullptr,
                          nullptr);
  }
  return text;
}

// Only '\n' is looked for: "a\nb" becomes "a\r\nb", and a '\r' already in the text is copied as it
// stands.
void AppendWithCrLf(std::string* out, std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out->append(text.substr(start));
      break;
    }
    out->append(text.substr(start, nl - start));
    out->append("\r\n");
    start = nl + 1;
  }
}

// The system's reason for error, as it words it, without the full stop
// and line end that end its messages; a "%1" in it names program.
std::string SystemReason(DWORD error, const std::string& program) {
  std::string reason = ErrorText(error);
  for (std::size_t at; (at = reason.find("%1")) != std::string::npos;) {
    reason.replace(at, 2, program);
  }
  return reason;
}

// ---------------------------------------------------------------------------
// Handles and paths.

std::optional<std::wstring> SystemText(
    const std::function<DWORD(wchar_t* buf, DWORD size)>& fill,
    std::size_t first_size) {
  std::wstring text(first_size, L'\0');
  for (;;) {
    const DWORD n = fill(text.data(), static_cast<DWORD>(text.size()));
    if (n == 0) {
      return std::nullopt;
    }
    // A length that fits leaves out the closing null and so is below the buffer size; a needed
    // size includes it. With 260 characters, 259 is a finished text, while 300 means another round
    // with 300.
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    // A loop and not just a second try, as the text may have grown between the calls.
    text.resize(n);
  }
}

DWORD Chunk(std::size_t n) {
  // A plain cast to 32 bits would turn 4 GiB into 0; the cap makes it 1 GiB, and callers loop for
  // the rest.
  return static_cast<DWORD>(std::min<std::size_t>(n, DWORD{1} << 30));
}

bool WriteAll(HANDLE h, std::string_view bytes, bool at_end) {
  while (!bytes.empty()) {
    OVERLAPPED where{};
    if (at_end) {
      where.Offset = 0xFFFFFFFF;  // both halves: the current end of file
      where.OffsetHigh = 0xFFFFFFFF;
    }
    DWORD done = 0;
    // A write may take fewer bytes than asked. One that takes none counts as an error, or the loop
    // would never end. After a failure, earlier parts may already be in the file.
    if (::WriteFile(h, bytes.data(), Chunk(bytes.size()), &done,
                    at_end ? &where : nullptr) == 0 ||
        done == 0) {
      return false;
    }
    bytes.remove_prefix(done);
  }
  return true;
}

std::wstring FullPath(const std::wstring& path) {
  // The system reads up to the first null, so a path with one inside would name a different file.
  if (path.empty() || path.find(L'\0') != std::wstring::npos) {
    return {};
  }
  return SystemText([&path](wchar_t* buf, DWORD size) {
           return ::GetFullPathNameW(path.c_str(), size, buf, nullptr);
         })
      .value_or(std::wstring());
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// With MAX_PATH at 260, a path of 247 characters stays as it is and one of 248 gets the prefix.
std::wstring LongForm(const std::wstring& full) {
  // (Already prefixed, or a device: as it stands. 12 leaves room for the
  // name of a temporary file beside it.)
  if (full.size() < MAX_PATH - 12 || full.rfind(L"\\\\?\\", 0) == 0 ||
      full.rfind(L"\\\\.\\", 0) == 0) {
    return full;
  }
  if (full.size() >= 2 && full[1] == L':') {
    return L"\\\\?\\" + full;
  }
  if (full.rfind(L"\\\\", 0) == 0) {
    // The two leading backslashes give way to the prefix: "\\SRV\PUB\a" becomes
    // "\\?\UNC\SRV\PUB\a".
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return full;
}

bool IsDeviceNamespace(const std::wstring& full) {
  return full.rfind(L"\\\\.\\", 0) == 0;
}

std::wstring Spelled(const std::wstring& full) {
  if (full.rfind(L"\\\\?\\", 0) == 0 || IsDeviceNamespace(full)) {
    return full;
  }
  // The root: "C:\" or "\\SERVER\SHARE\".
  std::size_t pos = 0;
  if (full.size() >= 2 && full[1] == L':') {
    pos = 2;
  } else if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
    pos = 2;
    // Steps over server and share, which cannot be looked up as directory entries. In
    // "\\SRV\PUB\a" pos goes from 2 past "SRV\" to 6 and stops at 9, before the backslash that
    // follows PUB.
    for (int names = 0; names < 2 && pos < full.size(); ++names) {
      while (pos < full.size() && !IsSeparator(full[pos])) {
        ++pos;
      }
      if (names == 0 && pos < full.size()) {
        ++pos;
      }
    }
  }
  std::wstring out = full.substr(0, pos);
  while (pos < full.size()) {
    while (pos < full.size() && IsSeparator(full[pos])) {
      out += L'\\';
      ++pos;
    }
    std::size_t end = pos;
    while (end < full.size() && !IsSeparator(full[end])) {
      ++end;
    }
    // The path ended in a separator, so no name is left.
    if (end == pos) {
      break;
    }
    const std::wstring name = full.substr(pos, end - pos);
    WIN32_FIND_DATAW data;
    // A name with a wildcard would match some other entry, so it is not looked up. Each lookup
    // uses the part of the path already respelled in out.
    const HANDLE find =
        name.find_first_of(L"*?") == std::wstring::npos
            ? ::FindFirstFileW(LongForm(out + name).c_str(), &data)
            : INVALID_HANDLE_VALUE;
    if (find != INVALID_HANDLE_VALUE) {
      out += data.cFileName;
      ::FindClose(find);
    } else {
      out += name;
    }
    pos = end;
  }
  return out;
}

std::wstring FinalPath(const std::wstring& full) {
  // Asking for no access lets a file be opened that others hold without sharing; the backup flag
  // is what allows folders.
  Handle h(::CreateFileW(LongForm(full).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr));
  if (!h.Valid()) {
    return Spelled(full);
  }
  const std::optional<std::wstring> found =
      SystemText([&h](wchar_t* buf, DWORD size) {
        return ::GetFinalPathNameByHandleW(h.Get(), buf, size, VOLUME_NAME_DOS);
      });
  if (!found) {
    return Spelled(full);
  }
  const std::wstring& buf = *found;
  // "\\?\C:\..." and "\\?\UNC\SERVER\..." in their usual forms.
  if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    // The prefix "\\?\UNC\" is 8 characters long, the plain one below 4.
    return L"\\\\" + buf.substr(8);
  }
  if (buf.rfind(L"\\\\?\\", 0) == 0) {
    return buf.substr(4);
  }
  return buf;
}

HANDLE OpenDiskFile(const std::string& path, DWORD access) {
  const std::wstring full = FullPath(Widen(path));
  // Device names are turned away before CreateFileW, so that no device is opened just to be
  // refused.
  if (full.empty() || IsDeviceNamespace(full)) {
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE h =
      ::CreateFileW(LongForm(full).c_str(), access,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return h;
  }
  BY_HANDLE_FILE_INFORMATION info;
  // Checked on the open handle and not on the path, so the answer is about the very file the
  // caller gets. The caller must close a handle returned from here.
  if (::GetFileType(h) != FILE_TYPE_DISK ||
      ::GetFileInformationByHandle(h, &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// The path goes to the system as it stands, so a long one must already be in its long form.
bool IsExistingFile(const std::wstring& path) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES &&
         (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace windows

}  // namespace korvane
