#include "os/host_windows.h"

#include "os/windows_api.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/arguments.h"
#include "os/path.h"

namespace korvane {

// ---------------------------------------------------------------------------
// Texts. The program's bytes are ANSI code-page text; the system's paths,
// arguments and environment are UTF-16.

std::wstring Widen(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX));
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) {
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), n);
  }
  return wide;
}

namespace {

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int size = static_cast<int>(std::min<std::size_t>(wide.size(), INT32_MAX));
  const int n = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0,
                                      nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(n, 0)), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, text.data(), n,
                          nullptr, nullptr);
  }
  return text;
}

// Appends text to out with every '\n' written as CR LF, the line end of
// this host.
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

// ---------------------------------------------------------------------------
// Handles and paths.

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  [[nodiscard]] HANDLE get() const { return h_; }
  [[nodiscard]] bool valid() const {
    return h_ != INVALID_HANDLE_VALUE && h_ != nullptr;
  }
  // Closes the handle; true when that reported no error.
  bool Close() {
    bool ok = true;
    if (valid()) {
      ok = ::CloseHandle(h_) != 0;
    }
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// Every read and write asks for at most this much at once.
constexpr DWORD kMaxChunk = DWORD{1} << 30;

DWORD Chunk(std::size_t n) {
  return static_cast<DWORD>(std::min<std::size_t>(n, kMaxChunk));
}

// Writes all of bytes to h (at offset when given: -1 is the end of the
// file). False on error.
bool WriteAll(HANDLE h, std::string_view bytes, bool at_end = false) {
  while (!bytes.empty()) {
    OVERLAPPED where{};
    if (at_end) {
      where.Offset = 0xFFFFFFFF;  // both halves: the current end of file
      where.OffsetHigh = 0xFFFFFFFF;
    }
    DWORD done = 0;
    if (::WriteFile(h, bytes.data(), Chunk(bytes.size()), &done,
                    at_end ? &where : nullptr) == 0 ||
        done == 0) {
      return false;
    }
    bytes.remove_prefix(done);
  }
  return true;
}

// The full path of path, or empty when there is none.
std::wstring FullPath(const std::wstring& path) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos) {
    return {};
  }
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFullPathNameW(path.c_str(),
                                       static_cast<DWORD>(buf.size()),
                                       buf.data(), nullptr);
    if (n == 0) {
      return {};
    }
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(n);
  }
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The form of a full path that the file functions take at any length: past
// MAX_PATH characters, a drive path needs the prefix "\\?\" and a network
// path "\\?\UNC\".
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
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return full;
}

// A name of the Win32 device namespace (NUL, CON, COM1 as GetFullPathNameW
// gives them).
bool IsDeviceNamespace(const std::wstring& full) {
  return full.rfind(L"\\\\.\\", 0) == 0;
}

// The full path with every component as the file system spells it; parts
// that cannot be looked up stay as they are.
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
    if (end == pos) {
      break;
    }
    const std::wstring name = full.substr(pos, end - pos);
    WIN32_FIND_DATAW data;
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

// The full path of the existing file full names, with links followed and
// spelled as the file system spells it; full itself when that cannot be
// found out.
std::wstring FinalPath(const std::wstring& full) {
  Handle h(::CreateFileW(LongForm(full).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr));
  if (!h.valid()) {
    return Spelled(full);
  }
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(
        h.get(), buf.data(), static_cast<DWORD>(buf.size()), VOLUME_NAME_DOS);
    if (n == 0) {
      return Spelled(full);
    }
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(n);
  }
  // "\\?\C:\..." and "\\?\UNC\SERVER\..." in their usual forms.
  if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    return L"\\\\" + buf.substr(8);
  }
  if (buf.rfind(L"\\\\?\\", 0) == 0) {
    return buf.substr(4);
  }
  return buf;
}

// Opens an existing file that is a file on disk (not a device, a pipe or a
// directory) with the given access, sharing read, write and delete, so that
// a tosser may go on writing its log meanwhile.
HANDLE OpenDiskFile(const std::string& path, DWORD access) {
  const std::wstring full = FullPath(Widen(path));
  if (full.empty() || IsDeviceNamespace(full)) {
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE h = ::CreateFileW(
      LongForm(full).c_str(), access,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return h;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(h) != FILE_TYPE_DISK ||
      ::GetFileInformationByHandle(h, &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// Positions in Korvane's files are 32-bit.
constexpr std::int64_t kMaxWholeFile = INT32_MAX;

// ---------------------------------------------------------------------------
// Files.

class WindowsInputFile final : public InputFile {
 public:
  explicit WindowsInputFile(HANDLE h) : h_(h) {}

  std::size_t Read(char* buf, std::size_t n) override {
    if (at_end_ || n == 0) {
      return 0;
    }
    DWORD got = 0;
    if (::ReadFile(h_.get(), buf, Chunk(n), &got, nullptr) == 0) {
      at_end_ = true;
      failed_ = ::GetLastError() != ERROR_HANDLE_EOF;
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
  bool at_end_ = false;
  bool failed_ = false;
};

// A /w file. A file on disk is written to a temporary file beside it, which
// replaces it on Commit; a device (NUL, CON, a printer port) or a pipe is
// written in place, never replaced.
class WindowsOutputFile final : public OutputFile {
 public:
  // In place.
  explicit WindowsOutputFile(HANDLE device) : h_(device) {}
  // Beside the target.
  WindowsOutputFile(HANDLE temp_file, std::wstring temp, std::wstring target)
      : h_(temp_file), temp_(std::move(temp)), target_(std::move(target)) {}

  ~WindowsOutputFile() override {
    h_.Close();
    if (!committed_ && !temp_.empty()) {
      ::DeleteFileW(temp_.c_str());
    }
  }

  bool Write(std::string_view bytes) override {
    if (failed_) {
      return false;
    }
    AppendWithCrLf(&buffer_, bytes);
    if (buffer_.size() >= kBufferSize) {
      return Flush();
    }
    return true;
  }

  bool Commit() override {
    if (failed_ || committed_ || !Flush()) {
      failed_ = true;
      return false;
    }
    if (temp_.empty()) {
      committed_ = h_.Close();
      failed_ = !committed_;
      return committed_;
    }
    bool ok = ::FlushFileBuffers(h_.get()) != 0;
    ok = h_.Close() && ok;
    if (!ok || ::MoveFileExW(temp_.c_str(), target_.c_str(),
                             MOVEFILE_REPLACE_EXISTING |
                                 MOVEFILE_WRITE_THROUGH) == 0) {
      failed_ = true;
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  bool Flush() {
    if (!WriteAll(h_.get(), buffer_)) {
      failed_ = true;
      return false;
    }
    buffer_.clear();
    return true;
  }

  Handle h_;
  std::wstring temp_;  // empty: written in place
  std::wstring target_;
  std::string buffer_;
  bool failed_ = false;
  bool committed_ = false;
};

class WindowsAppendFile final : public AppendFile {
 public:
  explicit WindowsAppendFile(HANDLE h) : h_(h) {}

  std::int64_t Size() override {
    LARGE_INTEGER size;
    if (::GetFileSizeEx(h_.get(), &size) == 0) {
      return -1;
    }
    return size.QuadPart;
  }

  bool ReadAt(std::int64_t offset, std::size_t n, std::string* out) override {
    out->clear();
    if (offset < 0) {
      return false;
    }
    out->resize(n);
    std::size_t done = 0;
    while (done < n) {
      const auto at = static_cast<std::uint64_t>(offset) + done;
      OVERLAPPED where{};
      where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD got = 0;
      if (::ReadFile(h_.get(), out->data() + done, Chunk(n - done), &got,
                     &where) == 0) {
        if (::GetLastError() == ERROR_HANDLE_EOF) {
          break;
        }
        out->clear();
        return false;
      }
      if (got == 0) {
        break;
      }
      done += got;
    }
    out->resize(done);
    return true;
  }

  bool Truncate(std::int64_t size) override {
    if (size < 0) {
      return false;
    }
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return ::SetFileInformationByHandle(h_.get(), FileEndOfFileInfo, &end,
                                        sizeof end) != 0;
  }

  // Every write lands at the current end of the file, also after a Truncate
  // and after what a tosser appended meanwhile.
  bool Append(std::string_view bytes) override {
    return WriteAll(h_.get(), bytes, /*at_end=*/true);
  }

 private:
  Handle h_;
};

class WindowsFileLock final : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE h) : h_(h) {}
  ~WindowsFileLock() override {
    OVERLAPPED where = LockRange();
    ::UnlockFileEx(h_.get(), 0, 1, 0, &where);
  }

  // One byte at 2^63 - 1, beyond any data a writer ever touches.
  static OVERLAPPED LockRange() {
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFF;
    where.OffsetHigh = 0x7FFFFFFF;
    return where;
  }

 private:
  Handle h_;
};

// ---------------------------------------------------------------------------
// Starting a child.

bool IsBatchFile(std::string_view program) {
  const std::string_view name = FileNamePart(program);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  std::string ext(name.substr(dot));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return ext == ".bat" || ext == ".cmd";
}

bool IsExistingFile(const std::wstring& path) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES &&
         (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring EnvironmentVariable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = ::GetEnvironmentVariableW(
        name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      return {};
    }
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(n);
  }
}

// A bare program name searched along PATH only (never the current directory
// first): in each directory the name as given, then with .exe and .com.
std::wstring SearchAlongPath(const std::wstring& name) {
  const std::wstring path = EnvironmentVariable(L"PATH");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) {
      end = path.size();
    }
    std::wstring dir = path.substr(start, end - start);
    start = end + 1;
    dir.erase(std::remove(dir.begin(), dir.end(), L'"'), dir.end());
    if (dir.empty()) {
      continue;
    }
    if (!IsSeparator(dir.back())) {
      dir += L'\\';
    }
    for (const wchar_t* ext : {L"", L".exe", L".com"}) {
      const std::wstring candidate = dir + name + ext;
      if (IsExistingFile(candidate)) {
        return candidate;
      }
    }
  }
  return {};
}

// The file that Command names: a name holding '\', '/' or a drive is that
// file (".exe" added when it has no extension); a bare name is searched
// along PATH. Empty when there is none.
std::wstring ProgramFile(const std::string& program) {
  const bool has_path = program.find_first_of("\\/") != std::string::npos ||
                        (program.size() >= 2 && program[1] == ':');
  if (!has_path) {
    return SearchAlongPath(Widen(program));
  }
  std::string file = program;
  if (FileNamePart(file).find('.') == std::string_view::npos) {
    file += ".exe";
  }
  return Widen(file);
}

// The system's reason for error, as it words it, without the full stop
// and line end that end its messages; a "%1" in it names program.
std::string SystemReason(DWORD error, const std::string& program) {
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
  for (std::size_t at; (at = reason.find("%1")) != std::string::npos;) {
    reason.replace(at, 2, program);
  }
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

// A child that could not be started, and why.
ChildResult NotStarted(std::string reason) {
  ChildResult result;
  result.reason = std::move(reason);
  return result;
}

void MakeInheritable(DWORD which) {
  const HANDLE h = ::GetStdHandle(which);
  if (h != INVALID_HANDLE_VALUE && h != nullptr) {
    ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
}

}  // namespace

std::wstring QuoteCommandLine(const std::wstring& program,
                              const std::vector<std::wstring>& words) {
  // The run-time takes the program name up to the next blank, or between
  // quotes, without any escapes (a file name never holds a quote).
  std::wstring line;
  if (program.empty() || program.find_first_of(L" \t") != std::wstring::npos) {
    line = L"\"" + program + L"\"";
  } else {
    line = program;
  }
  for (const std::wstring& word : words) {
    line += L' ';
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
      line += word;
      continue;
    }
    // Quoted: backslashes count only before a quote, where each is doubled
    // and the quote itself escaped; before the closing quote they are
    // doubled too.
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      if (c == L'"') {
        line.append(backslashes * 2 + 1, L'\\');
      } else {
        line.append(backslashes, L'\\');
      }
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

WindowsHost::WindowsHost() {
  // An unattended run never waits for a person: no critical-error or fault
  // dialogs, for Korvane and (inherited) for its children.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                 SEM_NOOPENFILEERRORBOX);

  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv != nullptr) {
    for (int i = 0; i < argc; ++i) {
      args_.push_back(Narrow(argv[i]));
    }
    ::LocalFree(argv);
  }
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(),
                                         static_cast<DWORD>(self.size()));
    if (n == 0) {
      self.clear();
      break;
    }
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  std::string exe = Narrow(Spelled(self));
  if (args_.empty()) {
    args_.push_back(std::move(exe));
  } else if (!exe.empty()) {
    args_[0] = std::move(exe);
  }
}

WindowsHost::~WindowsHost() { FlushOutput(); }

bool WindowsHost::FlushOutput() {
  if (!out_.empty()) {
    const HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // Without a standard output (a program started detached) there is
    // nothing to write to, which is no failure.
    if (h != INVALID_HANDLE_VALUE && h != nullptr && !WriteAll(h, out_)) {
      out_failed_ = true;
    }
    out_.clear();
  }
  return !out_failed_;
}

void WindowsHost::Write(std::string_view text) {
  if (!report_to_error()) {
    WriteStandardOutput(text);
    return;
  }
  // What went to standard output before must come first on a screen that
  // shows both.
  FlushOutput();
  const HANDLE h = ::GetStdHandle(STD_ERROR_HANDLE);
  if (h != INVALID_HANDLE_VALUE && h != nullptr) {
    std::string lines;
    AppendWithCrLf(&lines, text);
    WriteAll(h, lines);
  }
}

void WindowsHost::WriteStandardOutput(std::string_view text) {
  AppendWithCrLf(&out_, text);
  if (out_.size() >= 64 * 1024) {
    FlushOutput();
  }
}

DateTime WindowsHost::CurrentDateTime() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  DateTime dt;
  dt.year = st.wYear;
  dt.month = st.wMonth;
  dt.day = st.wDay;
  dt.day_of_week = st.wDayOfWeek;  // 0 is Sunday
  dt.hour = st.wHour;
  dt.minute = st.wMinute;
  dt.second = st.wSecond > 59 ? 59 : st.wSecond;
  dt.hundredths = st.wMilliseconds / 10;
  return dt;
}

const std::vector<std::string>& WindowsHost::Arguments() { return args_; }

std::string WindowsHost::CurrentDirectory() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buf.size()),
                                           buf.data());
    if (n == 0) {
      return "C:\\";
    }
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(n);
  }
  std::string dir = Narrow(Spelled(buf));
  if (dir.empty() || !IsPathSeparator(dir.back())) {
    dir += '\\';
  }
  return dir;
}

// Windows keeps no system-wide configuration for Korvane: the file is looked
// for in the current directory and beside korvane.exe only.
std::string WindowsHost::SystemConfigDirectory() { return {}; }

std::optional<std::string> WindowsHost::LocateFile(
    std::string_view name, const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    if (dir.empty()) {
      continue;
    }
    std::string candidate = dir;
    if (!IsPathSeparator(candidate.back())) {
      candidate += '\\';
    }
    candidate.append(name);
    const std::wstring full = FullPath(Widen(candidate));
    if (!full.empty() && !IsDeviceNamespace(full) &&
        IsExistingFile(LongForm(full))) {
      return Narrow(Spelled(full));
    }
  }
  return std::nullopt;
}

std::unique_ptr<InputFile> WindowsHost::OpenInput(const std::string& path) {
  const HANDLE h = OpenDiskFile(path, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  return std::make_unique<WindowsInputFile>(h);
}

std::optional<std::string> WindowsHost::ReadWholeFile(const std::string& path,
                                                      ReadStatus* status) {
  ReadStatus ignored = ReadStatus::kNotFound;
  ReadStatus& outcome = status != nullptr ? *status : ignored;
  outcome = ReadStatus::kNotFound;
  Handle h(OpenDiskFile(path, GENERIC_READ));
  if (!h.valid()) {
    return std::nullopt;
  }
  LARGE_INTEGER size;
  if (::GetFileSizeEx(h.get(), &size) == 0 || size.QuadPart > kMaxWholeFile) {
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  std::string buf(std::size_t{64} * 1024, '\0');
  for (;;) {
    DWORD got = 0;
    if (::ReadFile(h.get(), buf.data(), static_cast<DWORD>(buf.size()), &got,
                   nullptr) == 0) {
      if (::GetLastError() == ERROR_HANDLE_EOF) {
        break;
      }
      outcome = ReadStatus::kReadFailed;
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    bytes.append(buf.data(), got);
    if (static_cast<std::int64_t>(bytes.size()) > kMaxWholeFile) {
      return std::nullopt;  // grew past the limit while being read
    }
  }
  outcome = ReadStatus::kOk;
  return bytes;
}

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
  if (!h.valid() || ::GetFileInformationByHandle(h.get(), &info) == 0) {
    return std::nullopt;
  }
  return FileId{info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

LockResult WindowsHost::LockFile(const std::string& path, bool wait) {
  const HANDLE h = OpenDiskFile(path, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) {
    return {};
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + (wait ? LockWait() : std::chrono::milliseconds(0));
  for (;;) {
    OVERLAPPED where = WindowsFileLock::LockRange();
    if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     1, 0, &where) != 0) {
      return {LockState::kHeld, std::make_unique<WindowsFileLock>(h)};
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      ::CloseHandle(h);  // a share without locks
      return {LockState::kUnsupported, nullptr};
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      ::CloseHandle(h);
      return {LockState::kBusy, nullptr};
    }
    const auto pause = std::min<Clock::duration>(deadline - now,
                                                 std::chrono::milliseconds(50));
    ::Sleep(static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(pause).count() + 1));
  }
}

std::unique_ptr<OutputFile> WindowsHost::CreateOutput(const std::string& path) {
  const std::wstring given = FullPath(Widen(path));
  if (given.empty()) {
    return nullptr;
  }
  // A device or a pipe is written in place: /wNUL discards, /wCON writes to
  // the console. Its name may stand in any folder ("C:\BBS\NUL").
  {
    const HANDLE h = ::CreateFileW(LongForm(given).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (::GetFileType(h) != FILE_TYPE_DISK) {
        return std::make_unique<WindowsOutputFile>(h);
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
  if (exists && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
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
      return std::make_unique<WindowsOutputFile>(h, LongForm(temp),
                                                 LongForm(target));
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
  const HANDLE in_place = ::CreateFileW(
      LongForm(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
      TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in_place == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  return std::make_unique<WindowsOutputFile>(in_place);
}

std::unique_ptr<AppendFile> WindowsHost::OpenAppend(const std::string& path) {
  const HANDLE h = OpenDiskFile(path, GENERIC_READ | GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  return std::make_unique<WindowsAppendFile>(h);
}

ChildResult WindowsHost::StartChild(const std::string& program,
                                    const std::string& tail) {
  // What Korvane printed so far must come before the child's own output.
  FlushOutput();
  if (program.empty()) {
    return NotStarted(SystemReason(ERROR_FILE_NOT_FOUND, program));
  }
  // A batch file would run through cmd.exe, which interprets the area
  // names; it is refused. No shell is ever involved.
  if (IsBatchFile(program)) {
    return NotStarted(
        "a batch file: name the program, or cmd.exe and its options, in "
        "Command");
  }
  const std::wstring file = ProgramFile(program);
  if (file.empty()) {
    return NotStarted(SystemReason(ERROR_FILE_NOT_FOUND, program));
  }
  std::vector<std::wstring> words;
  for (const std::string& word : SplitAtBlanks(tail)) {
    words.push_back(Widen(word));
  }
  std::wstring line = QuoteCommandLine(Widen(program), words);

  // The child shares Korvane's standard input, output and error.
  MakeInheritable(STD_INPUT_HANDLE);
  MakeInheritable(STD_OUTPUT_HANDLE);
  MakeInheritable(STD_ERROR_HANDLE);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (::CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                       nullptr, nullptr, &si, &pi) == 0) {
    return NotStarted(SystemReason(::GetLastError(), program));
  }
  ::CloseHandle(pi.hThread);
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  const bool got = ::GetExitCodeProcess(pi.hProcess, &code) != 0;
  ::CloseHandle(pi.hProcess);
  // The exit code is a signed 32-bit number: a crash shows as -1073741819.
  return {true, got ? static_cast<int>(static_cast<std::int32_t>(code)) : 1};
}

}  // namespace korvane
