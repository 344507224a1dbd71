#include "arealist/area_list_file.h"

#include <algorithm>
#include <memory>

#include "text/line_reader.h"
#include "text/string_util.h"

namespace korvane {

namespace {

// Only the first 255 characters of a line are read; the rest is skipped.
constexpr std::size_t kLineCapacity = kShortStringCapacity;

}  // namespace

AreaListFileRead ReadAreaListFile(Host& host, const std::string& file_name,
                                  std::string_view filter, AreaList& list,
                                  std::vector<std::string>* inserted) {
  ReadStatus status = ReadStatus::kOk;
  const std::unique_ptr<InputFile> in = host.OpenInput(file_name, &status);
  if (in == nullptr && status == ReadStatus::kReadFailed) {
    // It is there but shut to this user: not a file that is missing.
    return AreaListFileRead::kReadFailed;
  }
  if (in == nullptr) {
    host.Write("Error: " + file_name + " not found !\n");
    return AreaListFileRead::kNotFound;
  }
  LineReader reader(*in, kLineCapacity);
  std::string_view line;
  while (reader.Next(&line)) {
    // Names are separated by blanks only: a tab or any other byte belongs
    // to the name it stands in.
    for (;;) {
      line = TrimChars(line, " ", kSideLeft);
      if (line.empty()) {
        break;
      }
      const std::size_t length = std::min(line.find(' '), line.size());
      const std::string_view name = line.substr(0, length);
      line.remove_prefix(length);
      // Filter excludes every name that occurs in it, upper-cased, as a
      // run of characters.
      if (filter.find(UpperString(name)) == std::string_view::npos) {
        list.InsertName(name);
        if (inserted != nullptr) {
          inserted->emplace_back(name);
        }
      }
    }
  }
  return reader.Failed() ? AreaListFileRead::kReadFailed
                         : AreaListFileRead::kRead;
}

}  // namespace korvane
