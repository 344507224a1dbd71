// The area list file: blank-separated area names to rebuild on every run.
#ifndef KORVANE_AREALIST_AREA_LIST_FILE_H_
#define KORVANE_AREALIST_AREA_LIST_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "arealist/area_list.h"
#include "os/host.h"

namespace korvane {

// Inserts every name of the file into list, except those whose upper-cased
// form occurs within filter (already upper-cased). The file is text as
// LineReader reads it (CR, LF or CR LF end a line, Ctrl-Z ends it); only the
// first 255 characters of a line count; names are separated by blanks.
// A file that is missing (or a directory) gives kNotFound, after "Error:
// NAME not found !"; one that exists but cannot be opened, or a read that
// fails before the file's end, gives kReadFailed, with nothing printed (the
// names read so far stay in list). When inserted is given, it receives the
// names inserted, in file order. Throws what AreaList::InsertName throws.
enum class AreaListFileRead { kRead, kNotFound, kReadFailed };

AreaListFileRead ReadAreaListFile(Host& host, const std::string& file_name,
                                  std::string_view filter, AreaList& list,
                                  std::vector<std::string>* inserted = nullptr);

}  // namespace korvane

#endif  // KORVANE_AREALIST_AREA_LIST_FILE_H_
