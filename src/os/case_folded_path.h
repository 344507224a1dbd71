// Finding the files the user names, whatever their letter case.
//
// Switch values reach the program upper-cased, and settings are often
// written in another case than the files on disk, so a name that does not
// exist as written is looked up again component by component, ignoring the
// case of a to z. An exact match always wins; of several other matches the
// first in byte order is taken, so the choice never depends on the order in
// which the directory happens to list its entries.
//
// The rule is pure: it sees the file system only through a DirectoryView,
// which the real host backs with the disk and the fake host with memory.
#ifndef KORVANE_OS_CASE_FOLDED_PATH_H_
#define KORVANE_OS_CASE_FOLDED_PATH_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// What the lookup needs to know of a file system. Paths are absolute host
// paths; a directory is given ending in '/'.
class DirectoryView {
 public:
  virtual ~DirectoryView() = default;

  // Whether path, exactly as written, names an entry of any kind.
  [[nodiscard]] virtual bool Exists(const std::string& path) const = 0;

  // Calls each with the name of every entry of dir, in any order; nothing
  // when dir cannot be listed.
  virtual void List(
      const std::string& dir,
      const std::function<void(std::string_view)>& each) const = 0;

  // The name to go on with for the directory component part of dir:
  // std::nullopt ends the lookup. By default it is MatchEntry's choice.
  [[nodiscard]] virtual std::optional<std::string> DirectoryComponent(
      const std::string& dir, std::string_view part) const;
};

// The entry of dir (ending in '/') called name: name itself when it exists
// as written, else the first entry in byte order equal to it with a to z
// folded; std::nullopt when there is neither. The entry is chosen by its
// name alone, whatever its kind.
[[nodiscard]] std::optional<std::string> MatchEntry(const DirectoryView& view,
                                                    const std::string& dir,
                                                    std::string_view name);

// Resolves every component of abs (absolute and normalised, as HostAbsolute
// gives it) but the last one; returns the directory (ending in '/') and
// sets *name to the last component. std::nullopt when a directory is
// missing. abs being the root, or ending in '/', gives an empty name.
[[nodiscard]] std::optional<std::string> ResolveDirectory(
    const DirectoryView& view, std::string_view abs, std::string* name);

// The path, as the view has it, of the existing entry abs names (absolute
// and normalised); std::nullopt when there is none.
[[nodiscard]] std::optional<std::string> ResolveExisting(
    const DirectoryView& view, const std::string& abs);

}  // namespace korvane

#endif  // KORVANE_OS_CASE_FOLDED_PATH_H_
