#include "inifile/configuration.h"

#include "inifile/ini_file.h"

namespace korvane {

Configuration::Configuration(Host& host) : host_(host), ini_(std::make_unique<IniFile>(host, "")) {}
Configuration::~Configuration() = default;
std::unique_ptr<Configuration> Configuration::InitConfiguration(Host& host) {
  return std::unique_ptr<Configuration>(new Configuration(host));
}
void Configuration::LocateAndLoad() {}
RebuildSettings Configuration::ReadRebuildSettings() { return {}; }
std::string Configuration::FileName() const { return host_.CurrentDirectory(); }

}  // namespace korvane
