// The Host of POSIX systems (Linux, the BSDs, macOS).
#ifndef KORVANE_OS_HOST_POSIX_H_
#define KORVANE_OS_HOST_POSIX_H_

#include <memory>
#include <string>
#include <vector>

#include "os/host.h"

namespace korvane {

// OpenInput, ReadWholeFile, FileIdentity, OpenAppend, OpenRead and ListFolder look their path up
// on disk, relative to CurrentDirectory(), before they use it, so a name written in another case
// still finds its file.
class PosixHost final : public Host {
 public:
  PosixHost(int argc, char** argv);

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
  // Device and inode of the file, with links followed, so a link and its target give equal
  // identities; nullopt when nothing is found.
  std::optional<FileId> FileIdentity(const std::string& path) override;
  LockResult LockFile(const std::string& path, LockMode mode) override;
  std::optional<std::string> WriteRefusal(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& path) override;
  // Also gives an AppendFile, but over a read-only descriptor, so Append and WriteAt fail on it.
  std::unique_ptr<AppendFile> OpenRead(const std::string& path) override;
  std::vector<FolderFile> ListFolder(const std::string& dir) override;
  void Pause(std::chrono::milliseconds pause) override;
  // Blocks until the child has ended. A child killed by a signal counts as started and gives 128
  // plus the signal's number, so 137 for signal 9.
  ChildResult StartChild(const std::string& program,
                         const std::string& tail) override;
  // Empty when program can be started, else the system's reason.
  std::string WhyNotStartable(const std::string& program) override;
  std::string WhyNotCreatable(const std::string& path) override;

 private:
  std::vector<std::string> args_;
  bool stdout_failed_ = false;  // a write to standard output failed
};

}  // namespace korvane

#endif  // KORVANE_OS_HOST_POSIX_H_
