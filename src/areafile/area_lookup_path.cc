#include "areafile/area_lookup_path.h"

#include <cstddef>

#include "os/path.h"
#include "text/string_util.h"

namespace korvane::area_lookup_path {

bool NeedsCurrentDirectory(std::string_view path) {
  return !IsDosFormPath(path);
}

bool DirectoryText(std::string_view path, std::string_view* text) {
  // The split of DirectoryPart and FileNamePart, found with one backward
  // loop: a log path always holds a separator, and the library's
  // find_last_of costs a search of the separator set per character.
  std::size_t split = path.size();
  while (split > 0 && path[split - 1] != '\\' && path[split - 1] != '/') {
    --split;
  }
  std::string_view dir;
  std::string_view name;
  if (split > 0) {
    dir = path.substr(0, split);
    name = path.substr(split);
  } else {
    dir = DirectoryPart(path);
    name = path.substr(dir.size());
  }
  if (name.empty() || name == "." || name == ".." ||
      (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')) {
    return false;
  }
  *text = dir;
  return true;
}

std::string LookupDirectory(std::string_view path,
                            std::string_view current_dir) {
  const std::string expanded = ExpandPath(
      path, NeedsCurrentDirectory(path) ? current_dir : std::string_view());
  std::string dir(DirectoryPart(expanded));
  if (!dir.empty() && IsPathSeparator(dir.back())) {
    dir.pop_back();
  }
  for (char& c : dir) {
    c = UpperChar(c);
  }
  return dir;
}

}  // namespace korvane::area_lookup_path
