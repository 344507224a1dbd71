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

// Where Lookup stores its answer: each but area_name nullptr when that
// part is not wanted.
struct AreaLookup::Wanted {
  std::string* area_name;
  std::string* file_list;
  std::string* unclaimed_dir;
  std::uint64_t* area_hash;
};

// The directory text of a path, by which the cache knows the paths met
// before, and what the cache knows of it.
struct AreaLookup::PathText {
  bool by_text = false;  // the cache goes by the text
  std::string_view text;
  std::uint64_t hash = 0;  // HashBytes(text), for the search and the insertion
  FindFileCache::Text* known = nullptr;
};

std::string AreaLookup::FindFileList(std::string_view path, AreaFile& file,
                                     std::string* area_name) {
  std::string file_list;
  Lookup(path, file, Wanted{area_name, &file_list, nullptr, nullptr});
  return file_list;
}

ScanOutcome AreaLookup::FindAreaName(std::string_view path, AreaFile& file,
                                     std::string* area_name,
                                     std::string* unclaimed_dir,
                                     std::uint64_t* area_hash) {
  return Lookup(path, file,
                Wanted{area_name, nullptr, unclaimed_dir, area_hash});
}

ScanOutcome AreaLookup::AnswerFromEntry(const FindFileCache::Entry& entry,
                                        const std::string& dir,
                                        const Wanted& want) {
  const std::string& list = Hit(entry, want.area_name);
  if (want.file_list != nullptr) {
    *want.file_list = list;
  }
  if (want.area_hash != nullptr) {
    *want.area_hash = entry.area_hash;
  }
  if (entry.found) {
    return ScanOutcome::kFound;
  }
  if (want.unclaimed_dir != nullptr) {
    *want.unclaimed_dir = dir;
  }
  return ScanOutcome::kNotFound;
}

bool AreaLookup::AnswerByText(PathText& text, AreaFile& file,
                              const Wanted& want, ScanOutcome* outcome) {
  if (!text.by_text) {
    return false;
  }
  text.known = cache_->FindText(text.text, text.hash);
  if (text.known != nullptr && text.known->entry != nullptr) {
    *outcome = AnswerFromEntry(*text.known->entry, text.known->dir, want);
    return true;
  }
  // A directory that no area claims, asked again without its file list:
  // the index would answer as before.
  if (text.known != nullptr && text.known->unclaimed_by_index &&
      want.file_list == nullptr && AnswerUnclaimed(file)) {
    want.area_name->clear();
    if (want.area_hash != nullptr) {
      *want.area_hash = HashBytes({});
    }
    if (want.unclaimed_dir != nullptr) {
      *want.unclaimed_dir = text.known->dir;
    }
    *outcome = ScanOutcome::kNotFound;
    return true;
  }
  return false;
}

void AreaLookup::RememberText(PathText& text, const std::string& dir,
                              const FindFileCache::Entry* entry,
                              bool unclaimed_by_index) {
  if (!text.by_text) {
    return;
  }
  if (text.known == nullptr) {
    text.known = cache_->RememberText(text.text, dir);
  }
  if (text.known != nullptr) {
    FindFileCache::SetEntry(text.known, entry, unclaimed_by_index);
  }
}

ScanOutcome AreaLookup::SearchAndKeep(AreaFile& file, const std::string& dir,
                                      PathText& text, const Wanted& want) {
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
  RememberText(text, dir, entry,
               from_index && scan.outcome == ScanOutcome::kNotFound);
  *want.area_name = std::move(scan.area_name);
  if (want.file_list != nullptr) {
    *want.file_list = std::move(scan.file_list);
  }
  if (want.area_hash != nullptr) {
    *want.area_hash =
        entry != nullptr ? entry->area_hash : HashBytes(*want.area_name);
  }
  if (scan.outcome == ScanOutcome::kNotFound && want.unclaimed_dir != nullptr) {
    *want.unclaimed_dir = dir;
  }
  return scan.outcome;
}

ScanOutcome AreaLookup::Lookup(std::string_view path, AreaFile& file,
                               const Wanted& want) {
  PathText text;
  text.by_text = cache_ != nullptr && DirectoryText(path, &text.text);
  text.hash = text.by_text ? HashBytes(text.text) : 0;
  ScanOutcome outcome = ScanOutcome::kNotFound;
  if (AnswerByText(text, file, want, &outcome)) {
    return outcome;
  }
  std::string expanded_dir;
  if (text.known == nullptr) {
    expanded_dir = LookupDirectory(
        path, NeedsCurrentDirectory(path) ? std::string_view(CurrentDirectory())
                                          : std::string_view());
  }
  const std::string& dir =
      text.known != nullptr ? text.known->dir : expanded_dir;
  if (cache_ != nullptr) {
    if (const FindFileCache::Entry* hit = cache_->Find(dir)) {
      RememberText(text, dir, hit, /*unclaimed_by_index=*/false);
      return AnswerFromEntry(*hit, dir, want);
    }
  }
  return SearchAndKeep(file, dir, text, want);
}

}  // namespace korvane
