#include "os/path.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ToUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = ToUpperAscii(c);
  }
  return out;
}

bool IsDriveForm(std::string_view path) {
  return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

bool IsNetworkForm(std::string_view path) {
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

// Applies the components of `path` to `parts`: empty and "." components are
// dropped, ".." removes the last part (never going above the root, which
// `parts` does not hold), anything else is added.
void ApplyComponents(std::string_view path,
                     std::vector<std::string_view>* parts) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsPathSeparator(path[end])) {
      ++end;
    }
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == ".") {
      // Doubled separators and "." name the same directory.
    } else if (part == "..") {
      if (!parts->empty()) {
        parts->pop_back();
      }
    } else {
      parts->push_back(part);
    }
    start = end + 1;
  }
}

std::string Join(std::string root, const std::vector<std::string_view>& parts,
                 char separator) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) {
      root += separator;
    }
    root.append(parts[i]);
  }
  return root;
}

// "D:\FILES\NEWS", "d:files/./news\" and "D:FILES\NEWS" (counted from the
// drive's root: this host keeps no current directory per drive) all become
// "D:\FILES\NEWS".
std::string ExpandDrivePath(std::string_view path) {
  std::vector<std::string_view> parts;
  ApplyComponents(path.substr(2), &parts);
  std::string root{ToUpperAscii(path[0]), ':', '\\'};
  return UpperAscii(Join(std::move(root), parts, '\\'));
}

// "\\SERVER\SHARE\FILES\" becomes "\\SERVER\SHARE\FILES"; the server and
// the share are the root, which ".." never removes. The root is built from
// the first two components that are real names, so "\\SERVER" alone gives
// "\\SERVER\".
std::string ExpandNetworkPath(std::string_view path) {
  std::vector<std::string_view> root_parts;
  std::vector<std::string_view> parts;
  std::size_t start = 2;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsPathSeparator(path[end])) {
      ++end;
    }
    const std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") {
      continue;
    }
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
      continue;
    }
    if (root_parts.size() < 2) {
      root_parts.push_back(part);
    } else {
      parts.push_back(part);
    }
  }
  std::string root = "\\\\";
  for (std::string_view r : root_parts) {
    root.append(r);
    root += '\\';
  }
  return UpperAscii(Join(std::move(root), parts, '\\'));
}

// The root of a DOS-form directory: "C:", or "\\SERVER\SHARE" (its
// first two names, as the file system wrote them).
std::string_view DosRoot(std::string_view dir) {
  if (IsDriveForm(dir)) {
    return dir.substr(0, 2);
  }
  std::size_t pos = 2;
  for (int names = 0; names < 2 && pos < dir.size();) {
    while (pos < dir.size() && IsPathSeparator(dir[pos])) {
      ++pos;
    }
    if (pos < dir.size()) {
      ++names;
    }
    while (pos < dir.size() && !IsPathSeparator(dir[pos])) {
      ++pos;
    }
  }
  return dir.substr(0, pos);
}

std::string ExpandHostPath(std::string_view path,
                           std::string_view current_dir) {
  const bool dos_current = IsDosFormPath(current_dir);
  if (path.empty()) {
    std::string dir(current_dir);
    if (dir.empty() || !IsPathSeparator(dir.back())) {
      dir += dos_current ? '\\' : '/';
    }
    return dir;
  }
  if (dos_current) {
    // A host whose paths are DOS-form (Windows): a relative path counts from
    // the current directory, a rooted one from its drive or network root.
    std::string full(IsPathSeparator(path[0]) ? DosRoot(current_dir)
                                              : current_dir);
    full += '\\';
    full.append(path);
    return IsDriveForm(full) ? ExpandDrivePath(full) : ExpandNetworkPath(full);
  }
  std::vector<std::string_view> parts;
  if (!IsPathSeparator(path[0])) {
    ApplyComponents(current_dir, &parts);
  }
  ApplyComponents(path, &parts);
  return Join("/", parts, '/');
}

}  // namespace

bool IsDosFormPath(std::string_view path) {
  return IsDriveForm(path) || IsNetworkForm(path);
}

std::string ExpandPath(std::string_view path, std::string_view current_dir) {
  if (IsDriveForm(path)) {
    return ExpandDrivePath(path);
  }
  if (IsNetworkForm(path)) {
    return ExpandNetworkPath(path);
  }
  return ExpandHostPath(path, current_dir);
}

std::string HostAbsolute(std::string_view path, std::string_view current_dir) {
  if (path.empty()) {
    return ExpandPath("", current_dir);
  }
  std::string anchored(IsPathSeparator(path[0]) ? "/" : "./");
  anchored.append(path);
  return ExpandPath(anchored, current_dir);
}

std::string_view DirectoryPart(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/");
  if (last != std::string_view::npos) {
    return path.substr(0, last + 1);
  }
  if (IsDriveForm(path)) {
    return path.substr(0, 2);
  }
  return {};
}

std::string_view FileNamePart(std::string_view path) {
  return path.substr(DirectoryPart(path).size());
}

std::string_view StemPart(std::string_view path) {
  const std::string_view name = FileNamePart(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return name;
  }
  return name.substr(0, dot);
}

std::string PathInDirectory(std::string_view dir, std::string_view name,
                            char separator) {
  std::string path(dir);
  if (!path.empty() && !IsPathSeparator(path.back())) {
    path += separator;
  }
  path.append(name);
  return path;
}

std::optional<std::string> FindInDirectories(
    std::string_view name, const std::vector<std::string>& dirs,
    const std::function<std::optional<std::string>(const std::string&)>& find) {
  for (const std::string& dir : dirs) {
    if (std::optional<std::string> found = find(PathInDirectory(dir, name))) {
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace korvane
