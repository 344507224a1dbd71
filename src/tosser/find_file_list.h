// The directory-to-area lookup and its cache.
//
// One AreaLookup lives for the whole program; its cache exists only during a
// pass over the tosser log (OpenFindFileCache .. CloseFindFileCache) and is
// closed when the lookup is destroyed.
#ifndef KORVANE_TOSSER_FIND_FILE_LIST_H_
#define KORVANE_TOSSER_FIND_FILE_LIST_H_

#include <memory>
#include <string>
#include <string_view>

#include "os/host.h"
#include "tosser/area_file.h"

namespace korvane {

class FindFileCache;

class AreaLookup {
 public:
  // debug_trace: write the trace lines to host.
  AreaLookup(Host& host, bool debug_trace);
  ~AreaLookup();
  AreaLookup(const AreaLookup&) = delete;
  AreaLookup& operator=(const AreaLookup&) = delete;

  void OpenFindFileCache();
  void CloseFindFileCache();

  // The file list of the area whose download path is the directory of path;
  // *area_name receives the area's name (empty when none).
  std::string FindFileList(std::string_view path, AreaFileStream& stream,
                           std::string* area_name);

  [[nodiscard]] MaximusVersion maximus_version() const { return version_; }

 private:
  Host& host_;
  bool debug_trace_;
  MaximusVersion version_;
  std::unique_ptr<FindFileCache> cache_;
};

}  // namespace korvane

#endif  // KORVANE_TOSSER_FIND_FILE_LIST_H_
