// What the pass over the log keeps of the accepted files whose directory
// no area claims: an id for each directory, and which were met since the
// last completion entry.
#ifndef KORVANE_TOSSER_UNCLAIMED_DIRECTORIES_H_
#define KORVANE_TOSSER_UNCLAIMED_DIRECTORIES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/string_util.h"

namespace korvane {

// The directories that no area claims, as the lookup compares them: an id
// for each, and which were met since the last Clear.
class UnclaimedDirectories {
 public:
  // The id of dir, the same for the same text.
  std::uint32_t Id(std::string_view dir) {
    if (const auto it = ids_.find(dir); it != ids_.end()) {
      return it->second;
    }
    const auto id = static_cast<std::uint32_t>(met_in_.size());
    met_in_.push_back(0);
    ids_.emplace(std::string(dir), id);
    return id;
  }
  // True when the directory of id was not met since the last Clear; it is
  // met now.
  bool FirstSinceClear(std::uint32_t id) {
    if (met_in_[id] == round_) {
      return false;
    }
    met_in_[id] = round_;
    return true;
  }
  // A new round. Beyond kKeptIds directories the ids are dropped too, so
  // that a long log of ever new directories does not grow the memory
  // without end: true then, and every id given before is void.
  bool Clear() {
    ++round_;
    if (ids_.size() <= kKeptIds) {
      return false;
    }
    ids_.clear();
    met_in_.clear();
    return true;
  }
  static constexpr std::size_t kKeptIds = 65536;

 private:
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>
      ids_;
  std::vector<std::uint64_t> met_in_;  // the round each was last met in
  std::uint64_t round_ = 1;
};

}  // namespace korvane

#endif  // KORVANE_TOSSER_UNCLAIMED_DIRECTORIES_H_
