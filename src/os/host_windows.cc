#include "os/host_windows.h"

#include "os/windows_api.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/host_windows_io.h"
#include "os/path.h"

namespace korvane {

WindowsHost::WindowsHost() {
  // An unattended run never waits for a person: no critical-error or fault
  // dialogs, for Korvane and (inherited) for its children.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                 SEM_NOOPENFILEERRORBOX);

  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv != nullptr) {
    for (int i = 0; i < argc; ++i) {
      args_.push_back(windows::Narrow(argv[i]));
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
  std::string exe = windows::Narrow(windows::Spelled(self));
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
    if (h != INVALID_HANDLE_VALUE && h != nullptr &&
        !windows::WriteAll(h, out_)) {
      Failures().Note(windows::ErrorText(::GetLastError()));
      out_failed_ = true;
    }
    out_.clear();
  }
  return !out_failed_;
}

void WindowsHost::Write(std::string_view text) {
  if (!ReportToError()) {
    WriteStandardOutput(text);
    return;
  }
  // What went to standard output before must come first on a screen that
  // shows both.
  FlushOutput();
  const HANDLE h = ::GetStdHandle(STD_ERROR_HANDLE);
  if (h != INVALID_HANDLE_VALUE && h != nullptr) {
    std::string lines;
    windows::AppendWithCrLf(&lines, text);
    windows::WriteAll(h, lines);
  }
}

void WindowsHost::WriteStandardOutput(std::string_view text) {
  windows::AppendWithCrLf(&out_, text);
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
  const std::optional<std::wstring> buf =
      windows::SystemText([](wchar_t* text, DWORD size) {
        return ::GetCurrentDirectoryW(size, text);
      });
  if (!buf) {
    return "C:\\";
  }
  std::string dir = windows::Narrow(windows::Spelled(*buf));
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
    const std::string candidate = PathInDirectory(dir, name, '\\');
    const std::wstring full = windows::FullPath(Widen(candidate));
    if (!full.empty() && !windows::IsDeviceNamespace(full) &&
        windows::IsExistingFile(windows::LongForm(full))) {
      return windows::Narrow(windows::Spelled(full));
    }
  }
  return std::nullopt;
}

}  // namespace korvane
