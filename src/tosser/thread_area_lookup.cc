#include "tosser/thread_area_lookup.h"

#include <algorithm>
#include <utility>

#include "tosser/area_lookup_path.h"

namespace korvane {

const ThreadAreaLookup::Known* ThreadAreaLookup::Find(
    std::string_view text, std::uint64_t hash) const {
  if (slots_.empty()) {
    return nullptr;
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].known != nullptr;
       i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.hash == hash &&
        (slot.text_size != kLongText
             ? std::string_view(slot.bytes, slot.text_size) == text
             : slot.known->text == text)) {
      return slot.known;
    }
  }
  return nullptr;
}

void ThreadAreaLookup::Place(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot.hash & mask;
  while (slots_[i].known != nullptr) {
    i = (i + 1) & mask;
  }
  slots_[i] = slot;
}

const ResolvedArea* ThreadAreaLookup::Remember(std::string_view text,
                                               std::uint64_t hash,
                                               ResolvedArea answer) {
  if (2 * (known_.size() + 1) > slots_.size()) {
    std::vector<Slot> old(std::max<std::size_t>(256, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.known != nullptr) {
        Place(slot);
      }
    }
  }
  known_.push_back(Known{std::string(text), std::move(answer)});
  Slot slot;
  slot.hash = hash;
  slot.known = &known_.back();
  if (text.size() <= kInlineBytes) {
    slot.text_size = static_cast<std::uint8_t>(text.size());
    text.copy(slot.bytes, text.size());
  }
  Place(slot);
  return &known_.back().answer;
}

const ResolvedArea* ThreadAreaLookup::Resolve(std::string_view directory,
                                              char separator,
                                              std::string_view file_name) {
  path_.assign(directory);
  path_.push_back(separator);
  path_.append(file_name);
  std::string_view text;
  if (area_lookup_path::NeedsCurrentDirectory(path_) ||
      !area_lookup_path::DirectoryText(path_, &text)) {
    return nullptr;
  }
  const std::uint64_t hash = HashBytes(text);
  if (const Known* known = Find(text, hash)) {
    return &known->answer;
  }
  if (known_.size() >= kThreadAreaLookupCapacity) {
    return nullptr;
  }
  ResolvedArea answer;
  answer.dir = area_lookup_path::LookupDirectory(path_, {});
  AreaFileStream::State unused;
  AreaScanResult scan = index_.Answer(answer.dir, &unused);
  answer.found = scan.outcome == ScanOutcome::kFound;
  answer.area_name = std::move(scan.area_name);
  answer.area_hash = HashBytes(answer.area_name);
  return Remember(text, hash, std::move(answer));
}

}  // namespace korvane
