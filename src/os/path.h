// Path rules, as pure text.
//
// Korvane meets two kinds of path. Tosser logs and Maximus area files were
// often written on DOS, OS/2 or Windows and hold DOS-form paths
// ("D:\FILES\NEWS\", "\\SERVER\SHARE\FILES\"); these are never looked up on
// disk, only normalised as text. Every other path is a host path, resolved
// against the current directory. Nothing here touches the file system.
#ifndef KORVANE_OS_PATH_H_
#define KORVANE_OS_PATH_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// True for a DOS-form path: a letter and a colon ("D:", "d:FOO"), or a
// network path beginning with two backslashes.
[[nodiscard]] bool IsDosFormPath(std::string_view path);

// The full path of `path`.
// DOS form: '\' and '/' both separate; empty and "." components are dropped;
// ".." removes the previous component but never the root; a drive-relative
// path counts from the drive's root; the result is in capitals (a to z only),
// uses '\', and ends in '\' only when it is the root ("D:\",
// "\\SERVER\SHARE\"). Host form: a relative path is taken from current_dir
// (host form, ending with '/'); '/' and '\' both separate on input, '/' on
// output; "." and ".." resolved as text; case kept. An empty path gives
// current_dir with its final separator. When current_dir is itself in DOS
// form (the host's own paths are DOS paths, as on Windows), a relative path
// is taken from it and a rooted one ("\FILES") from its drive or network
// root, and the result follows the DOS-form rules.
[[nodiscard]] std::string ExpandPath(std::string_view path,
                                     std::string_view current_dir);

// The absolute host path of path, taken from current_dir. Files Korvane
// opens are always host paths, even when one happens to look like a DOS
// drive ("a:b" is a file called "a:b" here), so the text is anchored before
// it is expanded.
[[nodiscard]] std::string HostAbsolute(std::string_view path,
                                       std::string_view current_dir);

// The directory part of a path: everything through its last '\' or '/';
// for a DOS-form path with no separator, through the drive's colon; empty
// when there is neither.
[[nodiscard]] std::string_view DirectoryPart(std::string_view path);

// The file name part: what follows DirectoryPart.
[[nodiscard]] std::string_view FileNamePart(std::string_view path);

// The name part without its extension: up to the last '.' of FileNamePart
// (the whole name when it holds no dot, or only a leading one).
[[nodiscard]] std::string_view StemPart(std::string_view path);

// The path of name in dir: dir, separator where dir does not end in one,
// then name. An empty dir gives name alone (relative to the current
// directory).
[[nodiscard]] std::string PathInDirectory(std::string_view dir,
                                          std::string_view name,
                                          char separator = '/');

// The first of dirs, in order, in which find accepts name: what find gives
// for PathInDirectory(dir, name); std::nullopt when it accepts none.
[[nodiscard]] std::optional<std::string> FindInDirectories(
    std::string_view name, const std::vector<std::string>& dirs,
    const std::function<std::optional<std::string>(const std::string&)>& find);

// True when c separates path components ('\' or '/').
[[nodiscard]] constexpr bool IsPathSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace korvane

#endif  // KORVANE_OS_PATH_H_
