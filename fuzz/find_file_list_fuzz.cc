// FindFileList over one area file: a run of lookups with the cache open,
// as a pass over a tosser log makes them. The input is the area file,
// then the lookup paths, each ending in a zero byte; the area file's length
// is given by the first two bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/fatal_error.h"
#include "fuzz/fuzz_host.h"
#include "tosser/find_file_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using korvane::AreaFileStream;
  if (size < 2) {
    return 0;
  }
  const std::size_t image_size =
      std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const char* bytes = reinterpret_cast<const char*>(data) + 2;
  AreaFileStream stream(std::string(bytes, image_size));
  korvane::SinkHost host;
  korvane::AreaLookup lookup(host, (data[0] & 1) != 0);
  lookup.OpenFindFileCache();
  std::string path;
  std::string area;
  for (std::size_t i = 2 + image_size; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      try {
        lookup.FindFileList(path, stream, &area);
      } catch (const korvane::FatalError&) {
        return 0;  // the cache is full: the program would end here
      }
      if (area.size() > korvane::kAreaNameCapacity) {
        std::abort();
      }
      path.clear();
    } else {
      path += static_cast<char>(data[i]);
    }
  }
  return 0;
}
