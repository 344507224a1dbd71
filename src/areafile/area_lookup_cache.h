// Internal to the area lookup: the cache of one pass, its directories and
// the path texts that named them. Only area_lookup.cc includes this.
#ifndef KORVANE_AREAFILE_AREA_LOOKUP_CACHE_H_
#define KORVANE_AREAFILE_AREA_LOOKUP_CACHE_H_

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
    Slot* slot = FindSlot(text, hash);
    return slot != nullptr ? &items_[slot->item - 1].known : nullptr;
  }

  // The area name and its hash that text names, when they are held beside
  // the text itself (the entry's answer, without reading the entry).
  bool FindAnswer(std::string_view text, std::uint64_t hash, std::string* area,
                  std::uint64_t* area_hash) {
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
    if (items_.size() >= area_lookup_internal::kPathTextCapacity) {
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

}  // namespace korvane

#endif  // KORVANE_AREAFILE_AREA_LOOKUP_CACHE_H_
