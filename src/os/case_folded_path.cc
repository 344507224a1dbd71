/*
 * Looks up a path whose letter case may differ from the names on disk. ResolveExisting first tries
 * the path as written. Failing that, ResolveDirectory walks the directories from the root,
 * matching each through the view, and MatchEntry settles the last component.
 */
#include "os/case_folded_path.h"

#include "text/string_util.h"

namespace korvane {

std::optional<std::string> DirectoryView::DirectoryComponent(
    const std::string& dir, std::string_view part) const {
  return MatchEntry(*this, dir, part);
}

std::optional<std::string> MatchEntry(const DirectoryView& view,
                                      const std::string& dir,
                                      std::string_view name) {
  std::string exact = dir;
  exact.append(name);
  if (view.Exists(exact)) {
    return std::string(name);
  }
  std::optional<std::string> best;
  view.List(dir, [&](std::string_view entry) {
    // Entries may be listed in any order, so the smallest match is kept: of Readme and README,
    // README wins whichever comes first.
    if (EqualsIgnoreCase(entry, name) && (!best || entry < *best)) {
      best = std::string(entry);
    }
  });
  return best;
}

std::optional<std::string> ResolveDirectory(const DirectoryView& view,
                                            std::string_view abs,
                                            std::string* name) {
  std::string dir = "/";
  name->clear();
  std::size_t start = 0;
  while (start < abs.size()) {
    const std::size_t end = abs.find('/', start);
    const std::size_t stop = end == std::string_view::npos ? abs.size() : end;
    const std::string_view part = abs.substr(start, stop - start);
    start = stop + 1;
    if (part.empty()) {
      continue;
    }
    // Only a component that reaches the end of abs is the name: /work/K.INI gives K.INI, while
    // /work/ has work resolved as a directory and leaves the name empty.
    if (stop == abs.size()) {
      name->assign(part);
      break;
    }
    std::optional<std::string> found = view.DirectoryComponent(dir, part);
    if (!found) {
      return std::nullopt;
    }
    dir += *found;
    dir += '/';
  }
  return dir;
}

std::optional<std::string> ResolveExisting(const DirectoryView& view,
                                           const std::string& abs) {
  if (view.Exists(abs)) {
    return abs;
  }
  std::string name;
  std::optional<std::string> dir = ResolveDirectory(view, abs, &name);
  if (!dir || name.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> found = MatchEntry(view, *dir, name);
  if (!found) {
    return std::nullopt;
  }
  return *dir + *found;
}

}  // namespace korvane
