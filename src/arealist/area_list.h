// The run's work list: the names of the file areas to rebuild.
//
// Names are kept sorted by CompareAreaNames at all times; duplicates are
// admitted until PurgeDuplicates. The list owns its names.
#ifndef KORVANE_AREALIST_AREA_LIST_H_
#define KORVANE_AREALIST_AREA_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Negative, zero or positive as a sorts before, with or after b. Bytes
// compare as unsigned values and a name sorts before every longer name that
// begins with it; unless case_sensitive, a to z count as A to Z.
[[nodiscard]] int CompareAreaNames(std::string_view a, std::string_view b,
                                   bool case_sensitive);

class AreaList {
 public:
  static constexpr std::size_t kMaxNames = 16380;

  explicit AreaList(bool case_sensitive);
  AreaList(const AreaList&) = delete;
  AreaList& operator=(const AreaList&) = delete;

  // Inserts name after every smaller name and before every equal one.
  // When the list is full, duplicates are purged first (with case_sensitive,
  // only byte-identical ones, so that the final PurgeDuplicates gives the
  // same list as it would without this); a list still holding kMaxNames
  // names throws FatalError{kListFull}. A heap shortage throws
  // std::bad_alloc.
  // REQUIRES: name is not empty.
  void InsertName(std::string name);

  [[nodiscard]] std::int16_t Count() const;
  // REQUIRES: Count() > 0.
  [[nodiscard]] const std::string& First() const;
  // REQUIRES: Count() > 0.
  void RemoveFirst();
  void Clear();

  // Of each run of neighbours equal with case ignored (always, whatever
  // case_sensitive says), only the first stays.
  void PurgeDuplicates();

  // The names in order, for reports and tests.
  [[nodiscard]] std::vector<std::string> Names() const;

 private:
  // The names are kept as runs: a Run holds every name that compares equal
  // to the others in it (with case ignored unless case_sensitive; byte for
  // byte otherwise). So a log that names the same few areas a million times
  // costs a binary search over the different names, not a shift of all
  // names held. Within a run the newest name stands first in list order.
  struct Copies {
    std::string text;
    std::size_t times;
  };
  struct Run {
    std::vector<Copies> copies;  // oldest first; the list reads it backwards
  };

  [[nodiscard]] std::size_t LowerBound(std::string_view name) const;
  void DropRemovedRuns();
  // The purge of a full list; see InsertName.
  void PurgeFull();

  bool case_sensitive_;
  std::vector<Run> runs_;
  std::size_t head_ = 0;      // runs_[0, head_) were emptied by RemoveFirst
  std::size_t count_ = 0;     // names held, duplicates included
  std::size_t last_run_ = 0;  // where the last name went: tried first
};

}  // namespace korvane

#endif  // KORVANE_AREALIST_AREA_LIST_H_
