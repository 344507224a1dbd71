#include "tosser/find_file_list.h"

#include <functional>
#include <unordered_map>

#include "os/path.h"

namespace korvane {

namespace {

// Lets a map keyed by std::string be searched with a std::string_view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// How many path texts the cache remembers beside its directories: the same
// directory may be written in many ways, and a log should not make the
// memory grow without bound.
constexpr std::size_t kPathTextCapacity = 4 * kFindFileCacheCapacity;

}  // namespace

struct FindFileCacheEntry {
  std::string file_list;
  std::string area;
  bool found = false;  // an area claimed the directory
};

class FindFileCache {
 public:
  using Entry = FindFileCacheEntry;

  // The entry for dir (upper-cased), or nullptr. The directories are kept
  // upper-cased, so two that differ only in case are one.
  [[nodiscard]] const Entry* Find(std::string_view dir) const {
    const auto it = entries_.find(dir);
    return it != entries_.end() ? &it->second : nullptr;
  }

  // Keeps an answer; a full cache keeps no more (nullptr), so the directory
  // is simply searched again each time it comes up. The cache only saves
  // work: failing the run here would fail every later run too, since each
  // run reads the whole log again.
  // REQUIRES: dir is not in the cache.
  const Entry* Insert(std::string dir, std::string file_list,
                      std::string area, bool found) {
    if (entries_.size() >= kFindFileCacheCapacity) {
      return nullptr;
    }
    return &entries_
                .emplace(std::move(dir),
                         Entry{std::move(file_list), std::move(area), found})
                .first->second;
  }

  // What the directory text of a path (as the path gives it, not expanded)
  // was found to name: the directory, and its entry once it has one. Valid
  // for as long as the current directory stays the same: the expansion
  // depends on nothing else.
  struct Text {
    std::string dir;
    const Entry* entry = nullptr;
  };

  // The Text for text, or nullptr.
  [[nodiscard]] const Text* FindText(std::string_view text) const {
    const auto it = texts_.find(text);
    return it != texts_.end() ? &it->second : nullptr;
  }

  void RememberText(std::string_view text, std::string_view dir,
                    const Entry* entry) {
    const auto it = texts_.find(text);
    if (it != texts_.end()) {
      it->second.entry = entry;
    } else if (texts_.size() < kPathTextCapacity) {
      texts_.emplace(std::string(text), Text{std::string(dir), entry});
    }
  }

 private:
  // Node-based: an Entry stays where it is while others are added.
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries_;
  std::unordered_map<std::string, Text, TextHash, std::equal_to<>> texts_;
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

void AreaLookup::CloseFindFileCache() {
  cache_.reset();
  index_.reset();
  index_stream_ = nullptr;
  have_current_dir_ = false;
}

const std::string& AreaLookup::CurrentDirectory() {
  if (cache_ == nullptr || !have_current_dir_) {
    current_dir_ = host_.CurrentDirectory();
    have_current_dir_ = cache_ != nullptr;
  }
  return current_dir_;
}

namespace {

// True when ExpandPath may take path from the current directory: a
// relative host path always, a rooted one for its drive where the host's
// paths are DOS paths (\FILES\NEWS on drive C: is C:\FILES\NEWS).
bool NeedsCurrentDirectory(std::string_view path) {
  return !IsDosFormPath(path);
}

// The directory text of path when the directory FindFileList works out
// depends on that text alone (and the current directory): the path ends in
// a plain file name, which the expansion only appends. Not so for "." or
// "..", an empty name, or a network path, whose first two names are its
// root whether or not a separator follows them.
bool DirectoryText(std::string_view path, std::string_view* text) {
  // The split of DirectoryPart and FileNamePart, found with one backward
  // loop: a log path always holds a separator, and the library's
  // find_last_of costs a search of the separator set per character.
  std::size_t split = path.size();
  while (split > 0 && path[split - 1] != '\\' && path[split - 1] != '/') {
    --split;
  }
  std::string_view dir;
  std::string_view name;
  if (split > 0) {
    dir = path.substr(0, split);
    name = path.substr(split);
  } else {
    dir = DirectoryPart(path);
    name = path.substr(dir.size());
  }
  if (name.empty() || name == "." || name == ".." ||
      (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')) {
    return false;
  }
  *text = dir;
  return true;
}

}  // namespace

const std::string& AreaLookup::Hit(const FindFileCache::Entry& entry,
                                   std::string* area_name) {
  if (debug_trace_) {
    host_.Write("FindFileList: Cache Hit! \"" + entry.area + "\".\n");
  }
  *area_name = entry.area;
  return entry.file_list;
}

AreaScanResult AreaLookup::Scan(AreaFileStream& stream, const std::string& dir,
                                bool* three_x) {
  Host* trace = debug_trace_ ? &host_ : nullptr;
  if (trace != nullptr) {
    trace->Write("FindFileList: Searching " + dir + "\n");
  }
  const std::uint16_t record_size = DetectAreaFileVersion(stream, &version_);
  if (trace != nullptr) {
    trace->Write("   Maximus Version " + std::to_string(version_.major) + "." +
                 std::to_string(version_.minor) + "\n");
  }
  *three_x = version_.major >= 3;
  // During a pass, without a trace, a search is answered from an index of
  // the file built on its first search. The trace shows every area read, so
  // with it the file is read through each time.
  if (trace == nullptr && cache_ != nullptr && stream.ErrorState() == 0) {
    const std::string_view image = stream.Peek(0, 0);
    if (index_ == nullptr || index_stream_ != &stream ||
        index_image_ != image.data() || index_size_ != stream.Size() ||
        index_->three_x() != *three_x ||
        index_->record_size() != record_size) {
      index_.reset();
      index_ = std::make_unique<AreaFileIndex>(stream, *three_x, record_size);
      index_stream_ = &stream;
      index_image_ = image.data();
      index_size_ = stream.Size();
    }
    return index_->Lookup(stream, dir);
  }
  return *three_x ? ScanFAreaDat(stream, record_size, dir, trace)
                  : ScanAreaDat(stream, record_size, dir, trace);
}

std::string AreaLookup::FindFileList(std::string_view path,
                                     AreaFileStream& stream,
                                     std::string* area_name) {
  std::string file_list;
  Lookup(path, stream, area_name, &file_list, nullptr);
  return file_list;
}

ScanOutcome AreaLookup::FindAreaName(std::string_view path,
                                     AreaFileStream& stream,
                                     std::string* area_name,
                                     std::string* unclaimed_dir) {
  return Lookup(path, stream, area_name, nullptr, unclaimed_dir);
}

ScanOutcome AreaLookup::Lookup(std::string_view path, AreaFileStream& stream,
                               std::string* area_name, std::string* file_list,
                               std::string* unclaimed_dir) {
  // A cached answer: its area name, and its file list when one is wanted.
  const auto answer = [&](const FindFileCache::Entry& entry,
                          const std::string& dir) {
    const std::string& list = Hit(entry, area_name);
    if (file_list != nullptr) {
      *file_list = list;
    }
    if (entry.found) {
      return ScanOutcome::Found;
    }
    if (unclaimed_dir != nullptr) {
      *unclaimed_dir = dir;
    }
    return ScanOutcome::NotFound;
  };
  std::string_view text;
  const bool by_text = cache_ != nullptr && DirectoryText(path, &text);
  const FindFileCache::Text* known = by_text ? cache_->FindText(text) : nullptr;
  if (known != nullptr && known->entry != nullptr) {
    return answer(*known->entry, known->dir);
  }

  // The directory, without the one separator that ends it: a file in the
  // root of a drive gives "C:". Upper-cased so that the cache, the matching
  // and the trace behave alike on every host.
  std::string expanded_dir;
  if (known == nullptr) {
    const std::string expanded = ExpandPath(
        path, NeedsCurrentDirectory(path)
                  ? std::string_view(CurrentDirectory())
                  : std::string_view());
    expanded_dir = DirectoryPart(expanded);
    if (!expanded_dir.empty() && IsPathSeparator(expanded_dir.back())) {
      expanded_dir.pop_back();
    }
    for (char& c : expanded_dir) {
      if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
      }
    }
  }
  const std::string& dir = known != nullptr ? known->dir : expanded_dir;

  if (cache_ != nullptr) {
    if (const FindFileCache::Entry* hit = cache_->Find(dir)) {
      if (by_text) {
        cache_->RememberText(text, dir, hit);
      }
      return answer(*hit, dir);
    }
  }

  bool three_x = false;
  AreaScanResult scan = Scan(stream, dir, &three_x);
  const bool keep = three_x ? scan.outcome == ScanOutcome::Found
                            : scan.outcome != ScanOutcome::StreamFailed;
  const FindFileCache::Entry* entry = nullptr;
  if (cache_ != nullptr && keep) {
    entry = cache_->Insert(dir, scan.fileList, scan.areaName,
                           scan.outcome == ScanOutcome::Found);
  }
  // Also a directory that is searched again each time: its expansion is
  // kept.
  if (by_text) {
    cache_->RememberText(text, dir, entry);
  }
  *area_name = std::move(scan.areaName);
  if (file_list != nullptr) {
    *file_list = std::move(scan.fileList);
  }
  if (scan.outcome == ScanOutcome::NotFound && unclaimed_dir != nullptr) {
    *unclaimed_dir = dir;
  }
  return scan.outcome;
}

}  // namespace korvane
