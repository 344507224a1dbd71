// Feeds arbitrary bytes to the area list file reader, with an arbitrary
// filter, and checks what it inserted: never an empty name, never a blank
// inside a name, never more than 255 characters, the list always in order,
// and no name the filter excludes.
//
// Input: byte 0 chooses the case rule, byte 1 the length of the filter that
// follows; the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arealist/area_list.h"
#include "arealist/area_list_file.h"
#include "os/fake_host.h"

namespace {

void Check(bool ok) {
  if (!ok) {
    __builtin_trap();
  }
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (in.size() < 2) {
    return 0;
  }
  const bool case_sensitive = (in[0] & 1) != 0;
  const std::size_t filter_len =
      std::min<std::size_t>(static_cast<unsigned char>(in[1]), in.size() - 2);
  const std::string filter = Upper(std::string(in.substr(2, filter_len)));
  const std::string file(in.substr(2 + filter_len));

  korvane::FakeHost host;
  host.AddFile("/work/AREAS.LST", file);
  korvane::AreaList list(case_sensitive);
  Check(korvane::ReadAreaListFile(host, "areas.lst", filter, list) ==
        korvane::AreaListFileRead::kRead);

  const std::vector<std::string> names = list.Names();
  Check(names.size() == static_cast<std::size_t>(list.Count()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    Check(!n.empty() && n.size() <= 255);
    Check(n.find(' ') == std::string::npos);
    Check(n.find('\r') == std::string::npos);
    Check(n.find('\n') == std::string::npos);
    Check(n.find('\x1a') == std::string::npos);
    Check(filter.find(Upper(n)) == std::string::npos);
    if (i > 0) {
      Check(korvane::CompareAreaNames(names[i - 1], n, case_sensitive) <= 0);
    }
  }

  // A missing file is reported, not a crash.
  korvane::AreaList empty(case_sensitive);
  Check(korvane::ReadAreaListFile(host, "missing.lst", filter, empty) ==
        korvane::AreaListFileRead::kNotFound);
  Check(empty.Count() == 0);
  return 0;
}
