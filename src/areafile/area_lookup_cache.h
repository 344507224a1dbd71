// Internal to the area lookup: the cache of one pass, its directories and
// the path texts that named them. Only area_lookup.cc includes this.
#ifndef KORVANE_AREAFILE_AREA_LOOKUP_CACHE_H_
#define KORVANE_AREAFILE_AREA_LOOKUP_CACHE_H_

#include <tsl/robin_map.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "areafile/area_lookup.h"
#include "text/string_util.h"

namespace korvane {

namespace area_lookup_internal {

// How many path texts the cache remembers beside its directories: the same
// directory may be written in many ways, and a log should not make the
// memory grow without bound.
inline constexpr std::size_t kPathTextCapacity = 4 * kFindFileCacheCapacity;

}  // namespace area_lookup_internal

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
  const Entry* Insert(std::string dir, std::string file_list, std::string area,
                      bool found) {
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
    const auto it = texts_.find(text, static_cast<std::size_t>(hash));
    return it != texts_.end() ? &items_[it->second].known : nullptr;
  }

  // Remembers what text names; the Text, or nullptr once the cache holds as
  // many texts as it may.
  // REQUIRES: text is not remembered yet.
  Text* RememberText(std::string_view text, std::string_view dir) {
    if (items_.size() >= area_lookup_internal::kPathTextCapacity) {
      return nullptr;
    }
    items_.push_back(Item{std::string(text), Text{std::string(dir)}});
    Item& item = items_.back();
    texts_.emplace(std::string_view(item.text),
                   static_cast<std::uint32_t>(items_.size() - 1));
    return &item.known;
  }

  // Sets the entry that the Text known names.
  static void SetEntry(Text* known, const Entry* entry,
                       bool unclaimed_by_index) {
    known->entry = entry;
    known->unclaimed_by_index = entry == nullptr && unclaimed_by_index;
  }

 private:
  struct Item {
    std::string text;
    Text known;
  };

  // Node-based: an Entry stays where it is while others are added.
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries_;
  // The texts, each viewing its item's own text, to the item's index.
  tsl::robin_map<std::string_view, std::uint32_t, TextHash, std::equal_to<>,
                 std::allocator<std::pair<std::string_view, std::uint32_t>>,
                 /*StoreHash=*/true>
      texts_;
  // A deque: a Text stays where it is while others are added.
  std::deque<Item> items_;
};

}  // namespace korvane

#endif  // KORVANE_AREAFILE_AREA_LOOKUP_CACHE_H_
