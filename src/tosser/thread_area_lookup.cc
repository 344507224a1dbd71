/*
 * Finds the area for an accepted file's directory on several reader threads at once. Resolve joins
 * the path, hashes its directory text and probes the thread's own table; on a miss it asks the
 * shared answers, where one shard is searched without its lock before the answer is worked out and
 * filed under it. The result is then kept in the thread's table, which needs no lock. An empty
 * result is not kept, so a text refused for lack of room goes to the shared answers again each
 * time.
 */
#include "tosser/thread_area_lookup.h"

#include <algorithm>
#include <utility>

#include "areafile/area_lookup_path.h"
#include "text/string_util.h"

namespace korvane {

std::string_view SharedAreaAnswers::Shard::Keep(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  // The memory resource does no locking, so the caller must hold the shard's mutex.
  char* bytes = static_cast<char*>(memory.allocate(text.size(), 1));
  text.copy(bytes, text.size());
  return {bytes, text.size()};
}

namespace {

// Where a shard's table starts looking for a text of hash: the thread's
// table uses the low bits, the shard's choice the top six.
std::size_t ShardSlot(std::uint64_t hash) {
  // The bits do not overlap: a shard holding all 16384 entries has 32768 slots and so uses bits 20
  // to 34, below the shard's choice at 58 to 63.
  return static_cast<std::size_t>(hash >> 20);
}

}  // namespace

const SharedAreaAnswers::Entry* SharedAreaAnswers::Shard::Filed(
    std::string_view text, std::uint64_t hash) const {
  const Table* t = table.load(std::memory_order_acquire);
  if (t == nullptr) {
    return nullptr;
  }
  // The loop ends because a table at most half full has a free slot to stop at.
  for (std::size_t i = ShardSlot(hash) & t->mask;; i = (i + 1) & t->mask) {
    const Entry* e = t->slots[i].load(std::memory_order_acquire);
    if (e == nullptr) {
      return nullptr;
    }
    if (e->hash == hash && e->text == text) {
      return e;
    }
  }
}

void SharedAreaAnswers::Shard::File(const Entry* entry) {
  const Table* t = table.load(std::memory_order_relaxed);
  const auto place = [](const Table& into, const Entry* e) {
    std::size_t i = ShardSlot(e->hash) & into.mask;
    while (into.slots[i].load(std::memory_order_relaxed) != nullptr) {
      i = (i + 1) & into.mask;
    }
    // Release pairs with the acquire in Filed: a reader that sees the pointer also sees the text,
    // hash and answer written before it.
    into.slots[i].store(e, std::memory_order_release);
  };
  // With 16 slots the eighth entry still fits (2 * 8 = 16); the ninth (18 > 16) doubles the table
  // to 32.
  if (t == nullptr || 2 * (used + 1) > t->mask + 1) {
    const std::size_t size = t == nullptr ? 16 : 2 * (t->mask + 1);
    std::pmr::polymorphic_allocator<> alloc(&memory);
    auto* bigger = alloc.new_object<Table>();
    bigger->mask = size - 1;
    bigger->slots = alloc.allocate_object<std::atomic<const Entry*>>(size);
    for (std::size_t i = 0; i < size; ++i) {
      new (&bigger->slots[i]) std::atomic<const Entry*>(nullptr);
    }
    if (t != nullptr) {
      for (std::size_t i = 0; i <= t->mask; ++i) {
        if (const Entry* e = t->slots[i].load(std::memory_order_relaxed)) {
          place(*bigger, e);
        }
      }
    }
    // Published only once the old entries are in it, or a reader without the lock could miss one
    // that was filed long ago.
    table.store(bigger, std::memory_order_release);
    t = bigger;
  }
  place(*t, entry);
  ++used;
}

const SharedAreaAnswers::Entry* SharedAreaAnswers::Find(std::string_view text,
                                                        std::uint64_t hash,
                                                        std::string_view path) {
  // The high bits: the thread's own tables index by the low ones.
  Shard& shard = shards_[(hash >> 58) % kShards];
  if (const Entry* entry = shard.Filed(text, hash)) {
    return entry;
  }
  if (entries_.load(std::memory_order_relaxed) >= kThreadAreaLookupCapacity) {
    return nullptr;  // full: nothing new is worked out
  }
  // Worked out without the lock, so that the threads asking for other
  // texts of the shard do not wait (at the start of a pass every thread
  // meets every directory for the first time). Two threads may work out
  // the same text at once: the answer is the same, and the first one filed
  // is the one kept.
  const std::string dir = area_lookup_path::LookupDirectory(
      path, area_lookup_path::NeedsCurrentDirectory(path)
                ? std::string_view(current_dir_)
                : std::string_view());
  std::string area_name;
  const bool found = index_.AreaName(dir, &area_name);
  const std::lock_guard<std::mutex> lock(shard.mutex);
  // Another thread may have filed the text since the first look; filing it again would waste a
  // place of the capacity.
  if (const Entry* entry = shard.Filed(text, hash)) {
    return entry;
  }
  // The shard's lock does not cover this count, which all shards share, so the atomic add decides
  // who gets the last place. The count may run past the capacity, which keeps later texts refused.
  if (entries_.fetch_add(1, std::memory_order_relaxed) >=
      kThreadAreaLookupCapacity) {
    return nullptr;
  }
  auto* entry =
      std::pmr::polymorphic_allocator<Entry>(&shard.memory).new_object<Entry>();
  // Copied because the caller's text is a view into a path buffer that its next Resolve
  // overwrites.
  entry->text = shard.Keep(text);
  entry->hash = hash;
  entry->answer.found = found;
  entry->answer.area_name = shard.Keep(area_name);
  entry->answer.area_hash = HashBytes(area_name);
  entry->answer.dir = shard.Keep(dir);
  shard.File(entry);
  return entry;
}

const ThreadAreaLookup::Slot* ThreadAreaLookup::Find(std::string_view text,
                                                     std::uint64_t hash) const {
  // Without slots the mask would wrap round to all ones and the probe would read outside the
  // vector.
  if (slots_.empty()) {
    return nullptr;
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].entry != nullptr;
       i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.hash == hash &&
        (slot.text_size != kLongText
             ? std::string_view(slot.bytes, slot.text_size) == text
             : slot.entry->text == text)) {
      return &slot;
    }
  }
  return nullptr;
}

ThreadAreaLookup::Slot& ThreadAreaLookup::Place(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot.hash & mask;
  while (slots_[i].entry != nullptr) {
    i = (i + 1) & mask;
  }
  slots_[i] = slot;
  return slots_[i];
}

const ThreadAreaLookup::Slot& ThreadAreaLookup::Remember(std::string_view text,
                                                         std::uint64_t hash,
                                                         const Entry* entry) {
  // The first text makes 256 slots, the 129th (2 * 129 = 258) makes 512. Growing moves the slots,
  // so pointers to them from before are no longer valid.
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old(std::max<std::size_t>(256, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.entry != nullptr) {
        Place(slot);
      }
    }
  }
  Slot slot;
  slot.hash = hash;
  slot.entry = entry;
  slot.found = entry->answer.found;
  if (text.size() <= kInlineBytes) {
    slot.text_size = static_cast<std::uint8_t>(text.size());
    text.copy(slot.bytes, text.size());
  }
  ++used_;
  return Place(slot);
}

ThreadAreaLookup::Resolved ThreadAreaLookup::Resolve(
    std::string_view directory, char separator, std::string_view file_name) {
  path_.assign(directory);
  path_.push_back(separator);
  path_.append(file_name);
  std::string_view text;
  if (!area_lookup_path::DirectoryText(path_, &text)) {
    return {};
  }
  const std::uint64_t hash = HashBytes(text);
  const Slot* slot = Find(text, hash);
  if (slot == nullptr) {
    const Entry* entry = shared_.Find(text, hash, path_);
    if (entry == nullptr) {
      return {};
    }
    slot = &Remember(text, hash, entry);
  }
  // Only the address of the answer is formed here; found comes from the slot, so the shared entry
  // is not read.
  return {&slot->entry->answer, slot->found};
}

}  // namespace korvane
