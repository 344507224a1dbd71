#include "inifile/configuration.h"

#include <cstdint>
#include <new>
#include <utility>

#include "inifile/ini_file.h"
#include "os/path.h"
#include "text/string_util.h"

namespace korvane {

namespace {

// The line store starts with room for this many lines and grows by as many.
constexpr std::int16_t kInitialRoom = 4;
constexpr std::int16_t kGrowthStep = 4;

}  // namespace

Configuration::Configuration(Host& host)
    : host_(host),
      ini_(std::make_unique<IniFile>(host, "", kInitialRoom, kGrowthStep)) {}

Configuration::~Configuration() = default;

std::unique_ptr<Configuration> Configuration::InitConfiguration(Host& host) {
  std::unique_ptr<Configuration> config;
  try {
    config.reset(new Configuration(host));
  } catch (const std::bad_alloc&) {
    // A reader that cannot be created ends the program with its own message
    // and exit code, not as a heap failure; the caller reports it.
    return nullptr;
  }
  const std::vector<std::string>& args = host.Arguments();
  const std::string_view exe =
      args.empty() ? std::string_view() : std::string_view(args.front());
  config->config_file_name_ = std::string(StemPart(exe)) + ".INI";
  // Kept as a list, so that a ';' inside a directory's name splits nothing.
  config->config_search_path_ = {host.CurrentDirectory(),
                                 std::string(DirectoryPart(exe))};
  std::string system_dir = host.SystemConfigDirectory();
  if (!system_dir.empty()) {
    config->config_search_path_.push_back(std::move(system_dir));
  }
  return config;
}

void Configuration::LocateAndLoad() {
  if (ini_->FileName().empty()) {
    const std::optional<std::string> found =
        host_.LocateFile(config_file_name_, config_search_path_);
    found_ = found.has_value();
    // The host gives the full path of the file it found, as the file
    // system spells it. Nothing found expands to the current directory
    // itself, which then fails to load: the settings keep their defaults
    // and the "INI File:" line shows where the file was looked for first.
    ini_->SetFileName(
        found ? *found : ExpandPath(std::string(), host_.CurrentDirectory()));
  }
  ini_->LoadFile();
}

RebuildSettings Configuration::ReadRebuildSettings() {
  LocateAndLoad();
  RebuildSettings settings;  // each setting at its default
  // The program's own keys stand anywhere in the file: they are read with
  // the whole store selected and without expanding references.
  ini_->SelectSection("");
  ini_->SetExpandRefs(false);
  ini_->ReadString("PreOptions", &settings.PreOptions);
  ini_->ReadString("PostOptions", &settings.PostOptions);
  ini_->ReadString("Command", &settings.Command);
  ini_->ReadString("Filter", &settings.Filter);
  settings.Filter = UpperString(settings.Filter);
  ini_->ReadInt("MaxAreas", &settings.MaxAreas);
  ini_->ReadInt("MaxLength", &settings.MaxLength);
  ini_->ReadBool("CaseSensitive", &settings.CaseSensitive);
  return settings;
}

std::string Configuration::FileName() const { return ini_->FileName(); }

bool Configuration::ReadFailed() const { return ini_->ReadFailed(); }

}  // namespace korvane
