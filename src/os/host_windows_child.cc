// The Windows host's child programs: found as the system finds them, started
// without a shell, waited for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/arguments.h"
#include "os/host_windows.h"
#include "os/host_windows_io.h"
#include "os/path.h"

namespace korvane {

namespace {

using windows::IsExistingFile;
using windows::IsSeparator;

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

std::wstring EnvironmentVariable(const wchar_t* name) {
  return windows::SystemText(
             [name](wchar_t* buf, DWORD size) {
               return ::GetEnvironmentVariableW(name, buf, size);
             },
             256)
      .value_or(std::wstring());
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
    if (!word.empty() &&
        word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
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

ChildResult WindowsHost::StartChild(const std::string& program,
                                    const std::string& tail) {
  if (program.empty()) {
    return NotStarted(windows::SystemReason(ERROR_FILE_NOT_FOUND, program));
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
    return NotStarted(windows::SystemReason(ERROR_FILE_NOT_FOUND, program));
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
    return NotStarted(windows::SystemReason(::GetLastError(), program));
  }
  ::CloseHandle(pi.hThread);
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  const bool got = ::GetExitCodeProcess(pi.hProcess, &code) != 0;
  ::CloseHandle(pi.hProcess);
  // The exit code is a signed 32-bit number: a crash shows as -1073741819.
  return {true, got ? static_cast<int>(static_cast<std::int32_t>(code)) : 1};
}

std::string WindowsHost::WhyNotStartable(const std::string& program) {
  if (program.empty()) {
    return windows::SystemReason(ERROR_FILE_NOT_FOUND, program);
  }
  if (IsBatchFile(program)) {
    return "a batch file: name the program, or cmd.exe and its options, in "
           "Command";
  }
  const std::wstring file = ProgramFile(program);
  if (file.empty() || !IsExistingFile(windows::FullPath(file))) {
    return windows::SystemReason(ERROR_FILE_NOT_FOUND, program);
  }
  return {};
}

}  // namespace korvane
