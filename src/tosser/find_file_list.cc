#include "tosser/find_file_list.h"

#include <algorithm>
#include <vector>

#include "driver/fatal_error.h"
#include "os/path.h"

namespace korvane {

namespace {

unsigned char FoldByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// Byte order after folding a to z, unsigned; a prefix sorts first.
bool FoldedLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = FoldByte(a[i]);
    const unsigned char y = FoldByte(b[i]);
    if (x != y) {
      return x < y;
    }
  }
  return a.size() < b.size();
}

}  // namespace

class FindFileCache {
 public:
  struct Entry {
    std::string dir;
    std::string file_list;
    std::string area;
  };

  FindFileCache() { entries_.reserve(64); }

  // The entry for dir, or nullptr.
  [[nodiscard]] const Entry* Find(std::string_view dir) const {
    const auto it = LowerBound(dir);
    if (it == entries_.end() || FoldedLess(dir, it->dir)) {
      return nullptr;
    }
    return &*it;
  }

  // REQUIRES: dir is not in the cache.
  void Insert(std::string dir, std::string file_list, std::string area) {
    if (entries_.size() >= kFindFileCacheCapacity) {
      throw FatalError{kListFull};
    }
    const auto it = LowerBound(dir);
    entries_.insert(
        it, Entry{std::move(dir), std::move(file_list), std::move(area)});
  }

 private:
  [[nodiscard]] std::vector<Entry>::const_iterator LowerBound(
      std::string_view dir) const {
    return std::lower_bound(entries_.begin(), entries_.end(), dir,
                            [](const Entry& e, std::string_view d) {
                              return FoldedLess(e.dir, d);
                            });
  }

  std::vector<Entry> entries_;
};

AreaLookup::AreaLookup(Host& host, bool debug_trace)
    : host_(host), debug_trace_(debug_trace) {}

// The end of the lookup is the end of the program's last pass: the cache
// goes with it if a pass was cut short.
AreaLookup::~AreaLookup() { CloseFindFileCache(); }

void AreaLookup::OpenFindFileCache() {
  CloseFindFileCache();
  cache_ = std::make_unique<FindFileCache>();
}

void AreaLookup::CloseFindFileCache() { cache_.reset(); }

std::string AreaLookup::FindFileList(std::string_view path,
                                     AreaFileStream& stream,
                                     std::string* area_name) {
  // The directory, without the one separator that ends it: a file in the
  // root of a drive gives "C:". Upper-cased so that the cache, the matching
  // and the trace behave alike on every host.
  const std::string expanded = ExpandPath(path, host_.CurrentDirectory());
  std::string dir(DirectoryPart(expanded));
  if (!dir.empty() && IsPathSeparator(dir.back())) {
    dir.pop_back();
  }
  for (char& c : dir) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }

  if (cache_ != nullptr) {
    if (const FindFileCache::Entry* hit = cache_->Find(dir)) {
      if (debug_trace_) {
        host_.Write("FindFileList: Cache Hit! \"" + hit->area + "\".\n");
      }
      *area_name = hit->area;
      return hit->file_list;
    }
  }

  Host* trace = debug_trace_ ? &host_ : nullptr;
  if (trace != nullptr) {
    trace->Write("FindFileList: Searching " + dir + "\n");
  }
  const std::uint16_t record_size = DetectAreaFileVersion(stream, &version_);
  if (trace != nullptr) {
    trace->Write("   Maximus Version " + std::to_string(version_.major) + "." +
                 std::to_string(version_.minor) + "\n");
  }
  const bool three_x = version_.major >= 3;
  AreaScanResult scan = three_x ? ScanFAreaDat(stream, record_size, dir, trace)
                                : ScanAreaDat(stream, record_size, dir, trace);
  const bool keep = three_x ? scan.outcome == ScanOutcome::Found
                            : scan.outcome != ScanOutcome::StreamFailed;
  if (cache_ != nullptr && keep) {
    cache_->Insert(std::move(dir), scan.fileList, scan.areaName);
  }
  *area_name = std::move(scan.areaName);
  return std::move(scan.fileList);
}

}  // namespace korvane
