// What the thread that takes the accepted files of a pass keeps of them:
// the directories that no area claims, and its own copy of each answer of
// the reader threads' lookups (ThreadAreaLookup), so that an answer met
// again costs no read of memory that another thread wrote.
#ifndef KORVANE_TOSSER_ANSWER_COPIES_H_
#define KORVANE_TOSSER_ANSWER_COPIES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/string_util.h"
#include "tosser/thread_area_lookup.h"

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

// The copies, by the answers' ids.
class AnswerCopies {
 public:
  struct Copy {
    bool made = false;
    bool found = false;
    std::string area_name;
    std::uint64_t area_hash = 0;
    std::uint32_t dir = 0;  // unless found: the directory's id in dirs
  };

  // The copy of the answer whose id is id (as LogLineDecision gives it);
  // answer is read only the first time.
  const Copy& Of(const ResolvedArea& answer, std::uint32_t id,
                 UnclaimedDirectories& dirs) {
    if (id >= copies_.size()) {
      copies_.resize(std::max<std::size_t>(id + 1, 2 * copies_.size()));
    }
    Copy& copy = copies_[id];
    if (!copy.made) {
      copy.made = true;
      copy.found = answer.found;
      copy.area_name = answer.area_name;
      copy.area_hash = answer.area_hash;
      if (!answer.found) {
        copy.dir = dirs.Id(answer.dir);
      }
    }
    return copy;
  }

  // Forgets every copy (their directory ids were voided).
  void Clear() { copies_.clear(); }

 private:
  std::vector<Copy> copies_;  // by id
};

}  // namespace korvane

#endif  // KORVANE_TOSSER_ANSWER_COPIES_H_
