#include "areafile/area_lookup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "areafile/area_lookup_cache.h"
#include "areafile/area_lookup_path.h"
#include "text/string_util.h"

namespace korvane {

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
  have_current_dir_ = false;
}

const std::string& AreaLookup::CurrentDirectory() {
  if (cache_ == nullptr || !have_current_dir_) {
    current_dir_ = host_.CurrentDirectory();
    have_current_dir_ = cache_ != nullptr;
  }
  return current_dir_;
}

using area_lookup_path::DirectoryText;
using area_lookup_path::LookupDirectory;
using area_lookup_path::NeedsCurrentDirectory;

const std::string& AreaLookup::Hit(const FindFileCache::Entry& entry,
                                   std::string* area_name) {
  if (debug_trace_) {
    host_.Write("FindFileList: Cache Hit! \"" + entry.area + "\".\n");
  }
  *area_name = entry.area;
  return entry.file_list;
}

AreaScanResult AreaLookup::Scan(AreaFile& file, const std::string& dir,
                                bool* three_x, bool* from_index) {
  AreaFileStream& stream = file.MutableStream();
  Host* trace = debug_trace_ ? &host_ : nullptr;
  if (trace != nullptr) {
    trace->Write("FindFileList: Searching " + dir + "\n");
  }
  const std::uint16_t record_size = file.DetectVersion(&version_);
  if (trace != nullptr) {
    trace->Write("   Maximus Version " + std::to_string(version_.major) + "." +
                 std::to_string(version_.minor) + "\n");
  }
  *three_x = version_.major >= 3;
  *from_index = false;
  // During a pass, without a trace, a search is answered from an index of
  // the file built on its first search. The trace shows every area read, so
  // with it the file is read through each time.
  if (trace == nullptr && cache_ != nullptr && stream.ErrorState() == 0) {
    *from_index = true;
    return file.Index(*three_x).Lookup(stream, dir);
  }
  return *three_x ? ScanFAreaDat(stream, record_size, dir, trace)
                  : ScanAreaDat(stream, record_size, dir, trace);
}

bool AreaLookup::AnswerUnclaimed(AreaFile& file) {
  if (debug_trace_) {
    return false;
  }
  // What Scan does up to the index, and what the index does for a directory
  // no area claims.
  file.DetectVersion(&version_);
  const AreaFileIndex* index = file.Index();
  if (file.Stream().ErrorState() != 0 || index == nullptr ||
      index->ThreeX() != (version_.major >= 3)) {
    return false;
  }
  index->LeaveAtEnd(file.MutableStream());
  return true;
}

const AreaFileIndex* AreaLookup::IndexForThreads(AreaFile& file,
                                                 std::string* current_dir) {
  if (debug_trace_ || cache_ == nullptr) {
    return nullptr;
  }
  // The version that Scan would hand the file.
  const AreaFileIndex* index = file.IndexAnsweringAlike(version_);
  if (index != nullptr) {
    // The accepted file met is looked up next, here or on a thread.
    file.DetectVersion(&version_);
    if (current_dir != nullptr) {
      *current_dir = CurrentDirectory();
    }
  }
  return index;
}

std::string AreaLookup::FindFileList(std::string_view path, AreaFile& file,
                                     std::string* area_name) {
  std::string file_list;
  Lookup(path, file, area_name, &file_list, nullptr, nullptr);
  return file_list;
}

ScanOutcome AreaLookup::FindAreaName(std::string_view path, AreaFile& file,
                                     std::string* area_name,
                                     std::string* unclaimed_dir,
                                     std::uint64_t* area_hash) {
  return Lookup(path, file, area_name, nullptr, unclaimed_dir, area_hash);
}

ScanOutcome AreaLookup::Lookup(std::string_view path, AreaFile& file,
                               std::string* area_name, std::string* file_list,
                               std::string* unclaimed_dir,
                               std::uint64_t* area_hash) {
  // A cached answer: its area name, and its file list when one is wanted.
  const auto answer = [&](const FindFileCache::Entry& entry,
                          const std::string& dir) {
    const std::string& list = Hit(entry, area_name);
    if (file_list != nullptr) {
      *file_list = list;
    }
    if (area_hash != nullptr) {
      *area_hash = entry.area_hash;
    }
    if (entry.found) {
      return ScanOutcome::kFound;
    }
    if (unclaimed_dir != nullptr) {
      *unclaimed_dir = dir;
    }
    return ScanOutcome::kNotFound;
  };
  std::string_view text;
  const bool by_text = cache_ != nullptr && DirectoryText(path, &text);
  // The text is hashed once, for both the search and the insertion.
  const std::uint64_t text_hash = by_text ? HashBytes(text) : 0;
  std::uint64_t unused_hash;
  if (by_text && !debug_trace_ && file_list == nullptr &&
      cache_->FindAnswer(text, text_hash, area_name,
                         area_hash != nullptr ? area_hash : &unused_hash)) {
    return ScanOutcome::kFound;
  }
  FindFileCache::Text* known =
      by_text ? cache_->FindText(text, text_hash) : nullptr;
  if (known != nullptr && known->entry != nullptr) {
    return answer(*known->entry, known->dir);
  }
  // A directory that no area claims, asked again without its file list:
  // the index would answer as before.
  if (known != nullptr && known->unclaimed_by_index && file_list == nullptr &&
      AnswerUnclaimed(file)) {
    area_name->clear();
    if (area_hash != nullptr) {
      *area_hash = HashBytes({});
    }
    if (unclaimed_dir != nullptr) {
      *unclaimed_dir = known->dir;
    }
    return ScanOutcome::kNotFound;
  }

  std::string expanded_dir;
  if (known == nullptr) {
    expanded_dir = LookupDirectory(
        path, NeedsCurrentDirectory(path) ? std::string_view(CurrentDirectory())
                                          : std::string_view());
  }
  const std::string& dir = known != nullptr ? known->dir : expanded_dir;
  // What text names, kept for the next path with the same text.
  const auto remember = [&](const FindFileCache::Entry* entry,
                            bool unclaimed_by_index) {
    if (!by_text) {
      return;
    }
    if (known == nullptr) {
      known = cache_->RememberText(text, text_hash, dir);
    }
    if (known != nullptr) {
      cache_->SetEntry(text, text_hash, known, entry, unclaimed_by_index);
    }
  };

  if (cache_ != nullptr) {
    if (const FindFileCache::Entry* hit = cache_->Find(dir)) {
      remember(hit, /*unclaimed_by_index=*/false);
      return answer(*hit, dir);
    }
  }

  bool three_x = false;
  bool from_index = false;
  AreaScanResult scan = Scan(file, dir, &three_x, &from_index);
  const bool keep = three_x ? scan.outcome == ScanOutcome::kFound
                            : scan.outcome != ScanOutcome::kStreamFailed;
  const FindFileCache::Entry* entry = nullptr;
  if (cache_ != nullptr && keep) {
    entry = cache_->Insert(dir, scan.file_list, scan.area_name,
                           scan.outcome == ScanOutcome::kFound);
  }
  // Also a directory that is searched again each time: its expansion is
  // kept, and whether the index found no area for it.
  remember(entry, from_index && scan.outcome == ScanOutcome::kNotFound);
  *area_name = std::move(scan.area_name);
  if (file_list != nullptr) {
    *file_list = std::move(scan.file_list);
  }
  if (area_hash != nullptr) {
    *area_hash = entry != nullptr ? entry->area_hash : HashBytes(*area_name);
  }
  if (scan.outcome == ScanOutcome::kNotFound && unclaimed_dir != nullptr) {
    *unclaimed_dir = dir;
  }
  return scan.outcome;
}

}  // namespace korvane
