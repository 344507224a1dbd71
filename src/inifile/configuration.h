// Where the configuration file is, and the program's settings read from it.
//
// The configuration file is the executable's name (up to its last dot) with
// ".INI", looked for in the current directory, then beside the executable,
// then in the system configuration directory, whatever the letter case of
// its name on disk.
#ifndef KORVANE_INIFILE_CONFIGURATION_H_
#define KORVANE_INIFILE_CONFIGURATION_H_

#include <memory>
#include <string>
#include <vector>

#include "base/rebuild_settings.h"
#include "os/host.h"

namespace korvane {

class IniFile;

class Configuration {
 public:
  // Creates the process-wide reader (empty, nothing loaded) and works out
  // the configuration file's name and search path. nullptr when the reader
  // cannot be created.
  static std::unique_ptr<Configuration> InitConfiguration(Host& host);

  ~Configuration();
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

  // Finds the configuration file (on the first call) and loads it.
  void LocateAndLoad();

  // LocateAndLoad, then the seven settings, each defaulted first.
  RebuildSettings ReadRebuildSettings();

  // The full path of the file in use, or of the path that was tried.
  [[nodiscard]] std::string FileName() const;

  // True when LocateAndLoad found a configuration file.
  [[nodiscard]] bool Found() const { return found_; }

  // True when the configuration file was found but a read of it failed:
  // its settings are then not to be trusted.
  [[nodiscard]] bool ReadFailed() const;

  [[nodiscard]] const std::string& ConfigFileName() const {
    return config_file_name_;
  }
  [[nodiscard]] const std::vector<std::string>& ConfigSearchPath() const {
    return config_search_path_;
  }

  [[nodiscard]] IniFile& Ini() { return *ini_; }

 private:
  explicit Configuration(Host& host);

  Host& host_;
  std::unique_ptr<IniFile> ini_;
  std::string config_file_name_;
  std::vector<std::string> config_search_path_;
  bool found_ = false;
};

}  // namespace korvane

#endif  // KORVANE_INIFILE_CONFIGURATION_H_
