// How the area lookup turns the path of an accepted file into the directory
// it looks for: shared by the lookup of the pass and the one that answers on
// the reader threads, so both compare the same text.
#ifndef KORVANE_AREAFILE_AREA_LOOKUP_PATH_H_
#define KORVANE_AREAFILE_AREA_LOOKUP_PATH_H_

#include <string>
#include <string_view>

namespace korvane::area_lookup_path {

// True when the expansion may take path from the current directory: a
// relative host path always, a rooted one for its drive where the host's
// paths are DOS paths (\FILES\NEWS on drive C: is C:\FILES\NEWS).
[[nodiscard]] bool NeedsCurrentDirectory(std::string_view path);

// The directory text of path (what precedes its file name) when the
// directory that LookupDirectory works out depends on that text alone (and
// the current directory): the path ends in a plain file name, which the
// expansion only appends. Not so for "." or "..", an empty name, or a
// network path, whose first two names are its root whether or not a
// separator follows them.
[[nodiscard]] bool DirectoryText(std::string_view path, std::string_view* text);

// The directory of path, expanded (from current_dir where
// NeedsCurrentDirectory says so), without the one separator that ends it (a
// file in the root of a drive gives "C:"), and upper-cased (a to z), so that
// the cache, the matching and the trace behave alike on every host.
[[nodiscard]] std::string LookupDirectory(std::string_view path,
                                          std::string_view current_dir);

}  // namespace korvane::area_lookup_path

#endif  // KORVANE_AREAFILE_AREA_LOOKUP_PATH_H_
