// The Host of Windows (64-bit; cross-built with mingw-w64).
#ifndef KORVANE_OS_HOST_WINDOWS_H_
#define KORVANE_OS_HOST_WINDOWS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/host.h"

namespace korvane {

// Paths are Windows paths, which are DOS-form paths: the current directory is
// a drive ("C:\BBS\") or network path. Texts pass between the program and the
// system in the ANSI code page. Lines written to standard output and to /w
// files end with CR LF (the program's '\n' becomes "\r\n" here).
class WindowsHost final : public Host {
 public:
  // Takes the arguments from the process's own command line.
  WindowsHost();
  ~WindowsHost() override;

  void Write(std::string_view text) override;
  void WriteStandardOutput(std::string_view text) override;
  void WriteStandardError(std::string_view text) override;
  bool FlushOutput() override;
  void CatchStopSignals() override;
  std::optional<Interruption> Interrupted() override;
  DateTime CurrentDateTime() override;
  const std::vector<std::string>& Arguments() override;
  std::string CurrentDirectory() override;
  std::string SystemConfigDirectory() override;
  std::optional<std::string> LocateFile(
      std::string_view name, const std::vector<std::string>& dirs) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path,
                                       ReadStatus* status = nullptr) override;
  std::optional<std::string> ReadWholeFile(
      const std::string& path, ReadStatus* status = nullptr) override;
  std::optional<FileId> FileIdentity(const std::string& path) override;
  // The lock is one byte far beyond any data (at offset 2^63 - 1): Windows
  // locks are mandatory for the bytes they cover, and the tosser must go on
  // writing the log while Korvane holds it.
  LockResult LockFile(const std::string& path, LockMode mode) override;
  std::optional<std::string> WriteRefusal(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& path) override;
  std::unique_ptr<AppendFile> OpenRead(const std::string& path) override;
  std::vector<FolderFile> ListFolder(const std::string& dir) override;
  void Pause(std::chrono::milliseconds pause) override;
  ChildResult StartChild(const std::string& program,
                         const std::string& tail) override;
  std::string WhyNotStartable(const std::string& program) override;
  std::string WhyNotCreatable(const std::string& path) override;

 private:
  // CreateOutput without noting the reason of a failure.
  std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path);

  std::vector<std::string> args_;
  bool out_failed_ = false;  // a write to standard output failed
};

// text (ANSI code page) as UTF-16, for the system's wide interfaces.
std::wstring Widen(std::string_view text);

// The command line that hands words to a program whose C run-time splits
// it: program, then each word, blank-separated, quoted where needed so that
// every word arrives as it was.
std::wstring QuoteCommandLine(const std::wstring& program,
                              const std::vector<std::wstring>& words);

}  // namespace korvane

#endif  // KORVANE_OS_HOST_WINDOWS_H_
