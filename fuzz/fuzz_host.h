// A Host for the fuzz targets. It has no files; what is written is counted,
// and kept only when asked for (to compare two traces).
#ifndef KORVANE_FUZZ_FUZZ_HOST_H_
#define KORVANE_FUZZ_FUZZ_HOST_H_

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/host.h"

namespace korvane {

class SinkHost final : public Host {
 public:
  explicit SinkHost(bool keep = false) : keep_(keep) {}
  void Write(std::string_view text) override {
    written += text.size();
    if (keep_) {
      kept.append(text);
    }
  }
  void WriteStandardOutput(std::string_view text) override { Write(text); }
  void WriteStandardError(std::string_view text) override { Write(text); }
  bool FlushOutput() override { return true; }
  DateTime CurrentDateTime() override { return {}; }
  const std::vector<std::string>& Arguments() override { return args_; }
  std::string CurrentDirectory() override { return cwd; }
  std::string SystemConfigDirectory() override { return "/etc/"; }
  std::optional<std::string> LocateFile(
      std::string_view, const std::vector<std::string>&) override {
    return std::nullopt;
  }
  std::unique_ptr<InputFile> OpenInput(const std::string&,
                                       ReadStatus* = nullptr) override {
    return nullptr;
  }
  std::optional<std::string> ReadWholeFile(const std::string&,
                                           ReadStatus* status) override {
    if (status != nullptr) {
      *status = ReadStatus::kNotFound;
    }
    return std::nullopt;
  }
  std::optional<FileId> FileIdentity(const std::string&) override {
    return std::nullopt;
  }
  LockResult LockFile(const std::string&, LockMode) override { return {}; }
  std::unique_ptr<OutputFile> CreateOutput(const std::string&) override {
    return nullptr;
  }
  std::unique_ptr<AppendFile> OpenAppend(const std::string&) override {
    return nullptr;
  }
  std::unique_ptr<AppendFile> OpenRead(const std::string&) override {
    return nullptr;
  }
  std::vector<FolderFile> ListFolder(const std::string&) override { return {}; }
  void Pause(std::chrono::milliseconds) override {}
  ChildResult StartChild(const std::string&, const std::string&) override {
    return {};
  }
  std::string WhyNotStartable(const std::string&) override { return {}; }
  std::string WhyNotCreatable(const std::string&) override { return {}; }

  std::size_t written = 0;
  std::string kept;               // what was written, when keep was asked for
  std::string cwd = "/srv/bbs/";  // ends in '/'

 private:
  bool keep_;
  std::vector<std::string> args_;
};

// A fuzz input: its first byte gives the length n of the directory looked
// up (at most 100), the next n bytes are that directory, the rest is the
// area file.
struct FuzzInput {
  std::string dir;
  std::string image;
};

inline FuzzInput SplitFuzzInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in;
  if (size == 0) {
    return in;
  }
  const std::size_t n = std::min<std::size_t>(data[0] % 101, size - 1);
  in.dir.assign(reinterpret_cast<const char*>(data) + 1, n);
  in.image.assign(reinterpret_cast<const char*>(data) + 1 + n, size - 1 - n);
  return in;
}

}  // namespace korvane

#endif  // KORVANE_FUZZ_FUZZ_HOST_H_
