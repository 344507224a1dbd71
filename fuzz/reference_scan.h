// The two area-file scans written step by step as the file formats describe
// them: every record copied into a zero-filled buffer with Read, every skip
// read or sought, strings copied out and shortened by PathMatchesDir. Slow
// and plain on purpose; the fuzz targets check that the scans of
// area_file_2x.cc and area_file_3x.cc, which examine the image in place,
// answer exactly the same, leave the stream in the same state and write the
// same trace.
#ifndef KORVANE_FUZZ_REFERENCE_SCAN_H_
#define KORVANE_FUZZ_REFERENCE_SCAN_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areafile/area_file.h"
#include "areafile/area_lookup.h"
#include "os/host.h"
#include "os/path.h"

namespace korvane::reference {

inline std::uint16_t U16(const unsigned char* b) {
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

inline std::string CString(const unsigned char* b, std::size_t width) {
  std::size_t n = 0;
  while (n < width && b[n] != 0) {
    ++n;
  }
  return {reinterpret_cast<const char*>(b), n};
}

inline std::string DefaultList(const std::string& base, std::string_view dir,
                               bool found) {
  return base + (IsDosFormPath(dir) ? "\\" : "/") +
         (found ? "Files.BBS" : "Files.Bbs");
}

// Reads count bytes (more than a 16-bit count allows, in pieces).
inline void ReadLong(AreaFileStream& s, std::vector<unsigned char>* buf,
                     std::uint32_t count) {
  buf->assign(count, 0);
  std::uint32_t done = 0;
  while (done < count) {
    const auto piece = static_cast<std::uint16_t>(
        std::min<std::uint32_t>(count - done, 65535));
    s.Read(buf->data() + done, piece);
    done += piece;
  }
  if (s.ErrorState() != 0) {
    std::fill(buf->begin(), buf->end(), 0);
  }
}

inline AreaScanResult ScanAreaDat(AreaFileStream& s, std::uint16_t h,
                                  std::string_view dir, Host* trace) {
  AreaScanResult result;
  unsigned char buf[1120] = {};
  const std::uint32_t r = std::min<std::uint32_t>(h, 1120);
  if (s.ErrorState() != 0) {
    result.outcome = ScanOutcome::kStreamFailed;
    return result;
  }
  s.Seek(0);
  if (trace != nullptr) {
    trace->Write("   Record Size :" + std::to_string(r) + "\n");
  }
  bool found = false;
  std::string path;
  std::vector<unsigned char> junk;
  for (std::uint32_t counter = 0; s.Position() < s.Size() && !found;
       ++counter) {
    if (trace != nullptr) {
      trace->Write(std::to_string(counter) + "\r");
    }
    const std::int64_t before = s.Position();
    s.Read(buf, static_cast<std::uint16_t>(r));
    const std::uint16_t length = U16(buf + 4);
    ReadLong(s, &junk, static_cast<std::uint16_t>(length - r));
    path = CString(buf + 398, 80);
    if (!path.empty() && PathMatchesDir(dir, &path)) {
      found = true;
    }
    if (!found && s.ErrorState() == 0 && s.Position() == before) {
      break;
    }
  }
  if (found) {
    result.outcome = ScanOutcome::kFound;
    result.area_name = CString(buf + 8, 40).substr(0, kAreaNameCapacity);
    const std::string list = CString(buf + 638, 80);
    result.file_list =
        list.empty() ? DefaultList(path, dir, /*found=*/true) : list;
  } else {
    result.outcome = ScanOutcome::kNotFound;
    result.file_list = DefaultList(std::string(dir), dir, /*found=*/false);
  }
  if (trace != nullptr) {
    trace->Write("FindFileList: Located Area \"" + result.area_name + "\" (" +
                 result.file_list + ")\n");
  }
  return result;
}

// The 32-bit field at offset 28 of the fixed record at `at`, if the file
// holds it.
inline bool PriorLength(const std::string& image, std::int64_t at,
                        std::int32_t* value) {
  if (at < 0 || at + 32 > static_cast<std::int64_t>(image.size())) {
    return false;
  }
  const auto* b =
      reinterpret_cast<const unsigned char*>(image.data() + at + 28);
  *value = static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
  return true;
}

// image: the bytes the stream was made from (for looking ahead).
inline AreaScanResult ScanFAreaDat(AreaFileStream& s, const std::string& image,
                                   std::uint16_t h, std::string_view dir,
                                   Host* trace) {
  AreaScanResult result;
  s.Seek(4);
  if (s.ErrorState() != 0) {
    result.outcome = ScanOutcome::kStreamFailed;
    return result;
  }
  const std::uint32_t r = std::min<std::uint32_t>(h, 64);
  if (trace != nullptr) {
    trace->Write("   Record Size :" + std::to_string(r) + "\n");
  }
  s.Seek(4);
  unsigned char fixed[64] = {};
  std::vector<unsigned char> entries;
  std::vector<unsigned char> heap;
  bool found = false;
  std::string path;
  const auto heap_string = [&heap](std::uint16_t offset) -> std::string {
    if (offset >= heap.size()) {
      return {};
    }
    return CString(heap.data() + offset, heap.size() - offset);
  };
  for (std::uint32_t counter = 0; s.Position() < s.Size() && !found;
       ++counter) {
    std::memset(fixed, 0, 8);
    entries.clear();
    heap.clear();
    if (trace != nullptr) {
      trace->Write(std::to_string(counter) + "\r");
    }
    const std::int64_t start = s.Position();
    s.Read(fixed, static_cast<std::uint16_t>(r));
    const std::uint16_t length = U16(fixed);
    const std::uint16_t n = U16(fixed + 2);
    const std::uint16_t k = U16(fixed + 4);
    if (s.ErrorState() == 0) {
      s.Seek(s.Position() + static_cast<std::uint16_t>(length - r));
    }
    std::uint32_t entry_size = 8;
    if (n > 0 && r >= 32 && s.ErrorState() == 0) {
      const std::int64_t fixed_end = s.Position();
      const auto chains = [&](std::uint32_t e) {
        const std::int64_t len =
            (fixed_end - start) + static_cast<std::int64_t>(n) * e + k;
        if (start + len == static_cast<std::int64_t>(image.size())) {
          return true;
        }
        std::int32_t prior = 0;
        return PriorLength(image, start + len, &prior) && prior == len;
      };
      entry_size = chains(8) ? 8 : chains(12) ? 12 : 8;
    }
    ReadLong(s, &entries, n * entry_size);
    ReadLong(s, &heap, k);
    const std::uint16_t path_at = U16(fixed + 12);
    path = heap_string(path_at);
    const std::size_t stored_length = path.size();
    if (!path.empty() && PathMatchesDir(dir, &path)) {
      found = true;
      // The separators PathMatchesDir removed are removed in the heap
      // itself: the name and the file list are read from it afterwards.
      for (std::size_t i = path.size(); i < stored_length; ++i) {
        heap[path_at + i] = 0;
      }
    }
    if (!found && s.ErrorState() == 0 && s.Position() == start) {
      break;
    }
  }
  if (found) {
    result.outcome = ScanOutcome::kFound;
    const std::string list = heap_string(U16(fixed + 16));
    result.file_list =
        list.empty() ? DefaultList(path, dir, /*found=*/true) : list;
    result.area_name =
        heap_string(U16(fixed + 10)).substr(0, kAreaNameCapacity);
  } else {
    result.outcome = ScanOutcome::kNotFound;
    result.file_list = DefaultList(std::string(dir), dir, /*found=*/false);
  }
  if (trace != nullptr) {
    trace->Write(std::string("FindFileList: Found:") +
                 (found ? "TRUE" : "FALSE") + " Returned \"" +
                 result.area_name + "\" (" + result.file_list + ")\n");
  }
  return result;
}

// FindFileList written plainly: every path expanded against the current
// directory the host gives at that moment, the cache a map of upper-cased
// directories, every search a scan from the start of the file.
class Lookup {
 public:
  Lookup(Host& host, bool debug_trace) : host_(host), trace_(debug_trace) {}

  void OpenFindFileCache() { cache_.emplace(); }
  void CloseFindFileCache() { cache_.reset(); }

  // image: the bytes the stream was made from.
  std::string FindFileList(std::string_view path, AreaFileStream& s,
                           const std::string& image, std::string* area_name) {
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
    if (cache_) {
      const auto it = cache_->find(dir);
      if (it != cache_->end()) {
        if (trace_) {
          host_.Write("FindFileList: Cache Hit! \"" + it->second.second +
                      "\".\n");
        }
        *area_name = it->second.second;
        return it->second.first;
      }
    }
    Host* trace = trace_ ? &host_ : nullptr;
    if (trace != nullptr) {
      trace->Write("FindFileList: Searching " + dir + "\n");
    }
    const std::uint16_t h = DetectAreaFileVersion(s, &version_);
    if (trace != nullptr) {
      trace->Write("   Maximus Version " + std::to_string(version_.major) +
                   "." + std::to_string(version_.minor) + "\n");
    }
    const bool three_x = version_.major >= 3;
    AreaScanResult scan = three_x
                              ? reference::ScanFAreaDat(s, image, h, dir, trace)
                              : reference::ScanAreaDat(s, h, dir, trace);
    const bool keep = three_x ? scan.outcome == ScanOutcome::kFound
                              : scan.outcome != ScanOutcome::kStreamFailed;
    if (cache_ && keep && cache_->size() < kFindFileCacheCapacity) {
      cache_->emplace(dir, std::make_pair(scan.file_list, scan.area_name));
    }
    *area_name = scan.area_name;
    return scan.file_list;
  }

  [[nodiscard]] MaximusVersion Version() const { return version_; }

 private:
  Host& host_;
  bool trace_;
  MaximusVersion version_;
  std::optional<std::map<std::string, std::pair<std::string, std::string>>>
      cache_;
};

}  // namespace korvane::reference

#endif  // KORVANE_FUZZ_REFERENCE_SCAN_H_
