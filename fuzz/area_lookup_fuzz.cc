// FindFileList over one area file: a run of lookups as passes over a tosser
// log make them, checked against the plain lookup of reference_scan.h.
//
// Input: the area file's length in the first two bytes (little-endian), the
// area file, then the lookup paths, each ending in a zero byte. A path of
// the single byte 1 ends the pass and starts the next; one of the single
// byte 2 closes the cache for the lookups after it (until the next 1). The
// low two bits of the first byte choose the current directory.
//
// Three lookups see the same paths, each over a stream of its own: the one
// under test without a trace (the cache, the directory texts and the index
// of the file), the same with the trace (the cache and the scans), and the
// reference. Every answer, the stream's state after every lookup and the
// detected version must agree; the traced run must write the reference's
// trace, which shows each cache hit and each search.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "areafile/area_lookup.h"
#include "base/fatal_error.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/reference_scan.h"

namespace {

void Check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using korvane::AreaFileStream;
  if (size < 2) {
    return 0;
  }
  const std::size_t image_size =
      std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const std::string image(reinterpret_cast<const char*>(data) + 2, image_size);
  static const char* const kDirs[] = {"/srv/bbs/", "/", "/srv/Files/",
                                      "/a/./b/"};
  const std::string cwd = kDirs[data[0] & 3];

  korvane::AreaFile fast_file{AreaFileStream(image)};
  const AreaFileStream& fast_stream = fast_file.Stream();
  korvane::AreaFile traced_file{AreaFileStream(image)};
  const AreaFileStream& traced_stream = traced_file.Stream();
  AreaFileStream plain_stream(image);
  korvane::AreaFile name_file{AreaFileStream(image)};
  const AreaFileStream& name_stream = name_file.Stream();
  korvane::SinkHost fast_host(/*keep=*/true);
  korvane::SinkHost traced_host(/*keep=*/true);
  korvane::SinkHost plain_host(/*keep=*/true);
  korvane::SinkHost name_host(/*keep=*/true);
  fast_host.cwd = traced_host.cwd = plain_host.cwd = name_host.cwd = cwd;
  korvane::AreaLookup fast(fast_host, /*debug_trace=*/false);
  korvane::AreaLookup traced(traced_host, /*debug_trace=*/true);
  korvane::reference::Lookup plain(plain_host, true);
  // The lookup of a caller that needs only the area name, traced.
  korvane::AreaLookup name_only(name_host, /*debug_trace=*/true);
  fast.OpenFindFileCache();
  name_only.OpenFindFileCache();
  traced.OpenFindFileCache();
  plain.OpenFindFileCache();

  std::string path;
  for (std::size_t i = 2 + image_size; i <= size; ++i) {
    if (i != size && data[i] != 0) {
      path += static_cast<char>(data[i]);
      continue;
    }
    if (path == "\x01" || path == "\x02") {
      fast.CloseFindFileCache();
      traced.CloseFindFileCache();
      plain.CloseFindFileCache();
      name_only.CloseFindFileCache();
      if (path == "\x01") {
        name_only.OpenFindFileCache();
        fast.OpenFindFileCache();
        traced.OpenFindFileCache();
        plain.OpenFindFileCache();
      }
      path.clear();
      continue;
    }
    std::string fast_area = "x";
    std::string traced_area = "y";
    std::string plain_area = "z";
    std::string name_area = "w";
    std::string fast_list;
    std::string traced_list;
    std::string plain_list;
    int full = 0;
    try {
      fast_list = fast.FindFileList(path, fast_file, &fast_area);
    } catch (const korvane::FatalError&) {
      ++full;
    }
    try {
      traced_list = traced.FindFileList(path, traced_file, &traced_area);
    } catch (const korvane::FatalError&) {
      ++full;
    }
    try {
      plain_list = plain.FindFileList(path, plain_stream, image, &plain_area);
    } catch (const korvane::FatalError&) {
      ++full;
    }
    try {
      name_only.FindAreaName(path, name_file, &name_area);
    } catch (const korvane::FatalError&) {
      ++full;
    }
    Check(full == 0 || full == 4);
    if (full == 4) {
      return 0;  // the cache is full: the program would end here
    }
    Check(fast_area.size() <= korvane::kAreaNameCapacity);
    Check(fast_area == plain_area && traced_area == plain_area &&
          name_area == plain_area);
    Check(fast_list == plain_list && traced_list == plain_list);
    Check(fast_stream.ErrorState() == traced_stream.ErrorState());
    Check((fast_stream.ErrorState() != 0) == (plain_stream.ErrorState() != 0));
    Check(fast_stream.Position() == plain_stream.Position() &&
          traced_stream.Position() == plain_stream.Position());
    Check(fast.Version().major == plain.Version().major &&
          fast.Version().minor == plain.Version().minor &&
          traced.Version().major == plain.Version().major &&
          traced.Version().minor == plain.Version().minor);
    Check(traced_host.kept == plain_host.kept &&
          name_host.kept == plain_host.kept);
    Check(name_stream.Position() == plain_stream.Position() &&
          name_stream.ErrorState() == traced_stream.ErrorState());
    Check(fast_host.written == 0);
    path.clear();
  }
  return 0;
}
