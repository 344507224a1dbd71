#include "inifile/ini_file.h"

namespace korvane {

IniFile::IniFile(Host& host, std::string file_name) : host_(host), file_name_(std::move(file_name)) { (void)host_; }

}  // namespace korvane
