#include "os/path.h"

namespace korvane {

bool IsDosFormPath(std::string_view) { return false; }
std::string ExpandPath(std::string_view path, std::string_view) { return std::string(path); }
std::string_view DirectoryPart(std::string_view) { return {}; }
std::string_view FileNamePart(std::string_view path) { return path; }
std::string_view StemPart(std::string_view path) { return path; }

}  // namespace korvane
