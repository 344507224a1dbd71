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

WindowsHost::~WindowsHost() = default;

namespace {

// Writes all of text (its line ends made CR LF) to the standard handle
// which at once: each line leaves the program when it is printed, so that
// the output of a run that is killed shows how far it came. False on
// failure, GetLastError telling why. Without the handle (a program started
// detached) there is nothing to write to, which is no failure.
bool WriteStandard(DWORD which, std::string_view text) {
  const HANDLE h = ::GetStdHandle(which);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    return true;
  }
  std::string lines;
  windows::AppendWithCrLf(&lines, text);
  return windows::WriteAll(h, lines);
}

}  // namespace

bool WindowsHost::FlushOutput() { return !out_failed_; }

void WindowsHost::Write(std::string_view text) {
  if (ReportToError()) {
    WriteStandardError(text);
    return;
  }
  WriteStandardOutput(text);
}

void WindowsHost::WriteStandardOutput(std::string_view text) {
  if (!WriteStandard(STD_OUTPUT_HANDLE, text)) {
    out_failed_ = true;
    NoteOutputFailed("standard output",
                     windows::SystemReason(::GetLastError()));
  }
}

void WindowsHost::WriteStandardError(std::string_view text) {
  if (!WriteStandard(STD_ERROR_HANDLE, text)) {
    NoteOutputFailed("standard error", windows::SystemReason(::GetLastError()));
  }
}

void WindowsHost::CatchStopSignals() { windows::CatchConsoleEvents(); }

std::optional<Host::Interruption> WindowsHost::Interrupted() {
  // A run ended by any of them ends with 130, as one ended by Ctrl-C does
  // elsewhere.
  constexpr int kInterruptedCode = 130;
  switch (windows::ConsoleEvent()) {
    case 0:
      return std::nullopt;
    case CTRL_C_EVENT + 1:
      return Interruption{"Ctrl-C", kInterruptedCode};
    case CTRL_BREAK_EVENT + 1:
      return Interruption{"Ctrl-Break", kInterruptedCode};
    case CTRL_CLOSE_EVENT + 1:
      return Interruption{"console closed", kInterruptedCode};
    case CTRL_LOGOFF_EVENT + 1:
      return Interruption{"user logged off", kInterruptedCode};
    default:
      return Interruption{"system shut down", kInterruptedCode};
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
