// The configuration reader: an INI-style file held in memory as its lines.
#ifndef KORVANE_INIFILE_INI_FILE_H_
#define KORVANE_INIFILE_INI_FILE_H_

#include <string>

#include "os/host.h"

namespace korvane {

class IniFile {
 public:
  IniFile(Host& host, std::string file_name);
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  [[nodiscard]] const std::string& FileName() const { return file_name_; }

 private:
  Host& host_;
  std::string file_name_;
};

}  // namespace korvane

#endif  // KORVANE_INIFILE_INI_FILE_H_
