#include "os/host_posix.h"

#include <cstdio>

namespace korvane {

PosixHost::PosixHost(int argc, char** argv) : args_(argv, argv + argc) {}
void PosixHost::Write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }
DateTime PosixHost::CurrentDateTime() { return {}; }
const std::vector<std::string>& PosixHost::Arguments() { return args_; }
std::string PosixHost::CurrentDirectory() { return "/"; }
std::string PosixHost::SystemConfigDirectory() { return "/etc/"; }
std::optional<std::string> PosixHost::LocateFile(std::string_view, const std::vector<std::string>&) { return std::nullopt; }
std::unique_ptr<InputFile> PosixHost::OpenInput(const std::string&) { return nullptr; }
std::optional<std::string> PosixHost::ReadWholeFile(const std::string&) { return std::nullopt; }
std::unique_ptr<OutputFile> PosixHost::CreateOutput(const std::string&) { return nullptr; }
std::unique_ptr<AppendFile> PosixHost::OpenAppend(const std::string&) { return nullptr; }
ChildResult PosixHost::StartChild(const std::string&, const std::string&) { return {}; }

}  // namespace korvane
