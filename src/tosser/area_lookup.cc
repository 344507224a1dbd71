#include "tosser/area_lookup.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

#include "os/path.h"
#include "text/string_util.h"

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
  bool found = false;       // an area claimed the directory
  std::uint64_t area_hash;  // HashBytes(area), for the area list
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
    const std::uint64_t area_hash = HashBytes(area);
    return &entries_
                .emplace(std::move(dir),
                         Entry{std::move(file_list), std::move(area), found,
                               area_hash})
                .first->second;
  }

  // What the directory text of a path (as the path gives it, not expanded)
  // was found to name: the directory, and its entry once it has one. Valid
  // for as long as the current directory stays the same: the expansion
  // depends on nothing else.
  struct Text {
    std::string dir;
    const Entry* entry = nullptr;
    // The area file's index answered that no area claims dir.
    bool unclaimed_by_index = false;
  };

  // The Text for text, whose HashBytes is hash, or nullptr.
  [[nodiscard]] Text* FindText(std::string_view text, std::uint64_t hash) {
    Slot* slot = FindSlot(text, hash);
    return slot != nullptr ? &items_[slot->item - 1].known : nullptr;
  }

  // The area name and its hash that text names, when they are held beside
  // the text itself (the entry's answer, without reading the entry).
  bool FindAnswer(std::string_view text, std::uint64_t hash,
                  std::string* area, std::uint64_t* area_hash) {
    const Slot* slot = FindSlot(text, hash);
    if (slot == nullptr || slot->area_size == kNoAnswer) {
      return false;
    }
    area->assign(slot->bytes + slot->text_size, slot->area_size);
    *area_hash = slot->area_hash;
    return true;
  }

  // Remembers what text names; the Text, or nullptr once the cache holds as
  // many texts as it may.
  // REQUIRES: text is not remembered yet; hash == HashBytes(text).
  Text* RememberText(std::string_view text, std::uint64_t hash,
                     std::string_view dir) {
    if (items_.size() >= kPathTextCapacity) {
      return nullptr;
    }
    if (2 * (items_.size() + 1) > slots_.size()) {
      // At most half full, so that probe sequences stay short.
      std::vector<Slot> old(std::max<std::size_t>(256, 2 * slots_.size()));
      old.swap(slots_);
      for (const Slot& slot : old) {
        if (slot.item != 0) {
          Place(slot);
        }
      }
    }
    items_.push_back(Item{std::string(text), Text{std::string(dir)}});
    Slot slot;
    slot.hash = hash;
    slot.item = static_cast<std::uint32_t>(items_.size());
    if (text.size() <= kInlineBytes) {
      slot.text_size = static_cast<std::uint8_t>(text.size());
      text.copy(slot.bytes, text.size());
    }
    Place(slot);
    return &items_.back().known;
  }

  // Sets the entry that the Text of text names, and keeps its answer beside
  // the text where there is room.
  void SetEntry(std::string_view text, std::uint64_t hash, Text* known,
                const Entry* entry, bool unclaimed_by_index) {
    known->entry = entry;
    known->unclaimed_by_index = entry == nullptr && unclaimed_by_index;
    Slot* slot = FindSlot(text, hash);
    if (slot == nullptr) {
      return;
    }
    slot->area_size = kNoAnswer;
    // Only an area that claimed the directory: any other answer also tells
    // the directory, which the slot does not hold.
    if (entry != nullptr && entry->found && slot->text_size != kLongText &&
        entry->area.size() <= kInlineBytes - slot->text_size) {
      entry->area.copy(slot->bytes + slot->text_size, entry->area.size());
      slot->area_size = static_cast<std::uint8_t>(entry->area.size());
      slot->area_hash = entry->area_hash;
    }
  }

 private:
  // The texts in a flat table: a slot holds a text's hash, its place in
  // items_ plus one (0: the slot is free) and, in one cache line, the text
  // and its area name when they are short enough, so that a text met again
  // is answered from the slot alone. Open addressing, linear probing, no
  // deletions.
  static constexpr std::size_t kInlineBytes = 42;
  static constexpr std::uint8_t kLongText = 0xFF;  // text not in the slot
  static constexpr std::uint8_t kNoAnswer = 0xFF;  // no area in the slot
  struct alignas(64) Slot {
    std::uint64_t hash = 0;
    std::uint64_t area_hash = 0;
    std::uint32_t item = 0;
    std::uint8_t text_size = kLongText;
    std::uint8_t area_size = kNoAnswer;
    char bytes[kInlineBytes] = {};  // the text, then the area name
  };
  struct Item {
    std::string text;
    Text known;
  };
  void Place(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots_[i].item != 0) {
      i = (i + 1) & mask;
    }
    slots_[i] = slot;
  }
  Slot* FindSlot(std::string_view text, std::uint64_t hash) {
    if (slots_.empty()) {
      return nullptr;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i].item != 0; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.hash != hash) {
        continue;
      }
      const std::string_view held =
          slot.text_size != kLongText
              ? std::string_view(slot.bytes, slot.text_size)
              : std::string_view(items_[slot.item - 1].text);
      if (held == text) {
        return &slot;
      }
    }
    return nullptr;
  }

  // Node-based: an Entry stays where it is while others are added.
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries_;
  std::vector<Slot> slots_;
  // A deque: a Text stays where it is while others are added.
  std::deque<Item> items_;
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

AreaScanResult AreaLookup::Scan(AreaFile& file, const std::string& dir,
                                bool* three_x, bool* from_index) {
  AreaFileStream& stream = file.mutable_stream();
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
  const AreaFileIndex* index = file.index();
  if (file.stream().ErrorState() != 0 || index == nullptr ||
      index->three_x() != (version_.major >= 3)) {
    return false;
  }
  index->LeaveAtEnd(file.mutable_stream());
  return true;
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
      return ScanOutcome::Found;
    }
    if (unclaimed_dir != nullptr) {
      *unclaimed_dir = dir;
    }
    return ScanOutcome::NotFound;
  };
  std::string_view text;
  const bool by_text = cache_ != nullptr && DirectoryText(path, &text);
  // The text is hashed once, for both the search and the insertion.
  const std::uint64_t text_hash = by_text ? HashBytes(text) : 0;
  std::uint64_t unused_hash;
  if (by_text && !debug_trace_ && file_list == nullptr &&
      cache_->FindAnswer(text, text_hash, area_name,
                         area_hash != nullptr ? area_hash : &unused_hash)) {
    return ScanOutcome::Found;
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
    return ScanOutcome::NotFound;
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
      remember(hit, false);
      return answer(*hit, dir);
    }
  }

  bool three_x = false;
  bool from_index = false;
  AreaScanResult scan = Scan(file, dir, &three_x, &from_index);
  const bool keep = three_x ? scan.outcome == ScanOutcome::Found
                            : scan.outcome != ScanOutcome::StreamFailed;
  const FindFileCache::Entry* entry = nullptr;
  if (cache_ != nullptr && keep) {
    entry = cache_->Insert(dir, scan.fileList, scan.areaName,
                           scan.outcome == ScanOutcome::Found);
  }
  // Also a directory that is searched again each time: its expansion is
  // kept, and whether the index found no area for it.
  remember(entry, from_index && scan.outcome == ScanOutcome::NotFound);
  *area_name = std::move(scan.areaName);
  if (file_list != nullptr) {
    *file_list = std::move(scan.fileList);
  }
  if (area_hash != nullptr) {
    *area_hash = entry != nullptr ? entry->area_hash : HashBytes(*area_name);
  }
  if (scan.outcome == ScanOutcome::NotFound && unclaimed_dir != nullptr) {
    *unclaimed_dir = dir;
  }
  return scan.outcome;
}

}  // namespace korvane
