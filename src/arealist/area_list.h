// The run's work list: the names of the file areas to rebuild.
//
// Names are kept sorted by CompareAreaNames at all times; duplicates are
// admitted until PurgeDuplicates. The list owns its names.
#ifndef KORVANE_AREALIST_AREA_LIST_H_
#define KORVANE_AREALIST_AREA_LIST_H_

#include <tsl/robin_map.h>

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

  // Inserts name after every smaller name and before every equal one. The
  // list keeps its own copy, made only where the text is not already held
  // as the newest of its equals (so a name met again costs no allocation).
  // When the list is full, duplicates are purged first (with case_sensitive,
  // only byte-identical ones, so that the final PurgeDuplicates gives the
  // same list as it would without this); a list still holding kMaxNames
  // names throws FatalError{kListFull}. A heap shortage throws
  // std::bad_alloc.
  // REQUIRES: name is not empty.
  void InsertName(std::string_view name);
  // The same, for a caller that keeps the name's hash beside it.
  // REQUIRES: name is not empty, hash == HashBytes(name).
  void InsertName(std::string_view name, std::uint64_t hash);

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

  // The runs live in a pool (runs_) so that a run keeps its index while
  // others are inserted before it; order_ lists the pool indices in list
  // order. A pool slot with no copies is unused; its index waits in
  // free_runs_.
  //
  // hints_ remembers, for each name text inserted, the pool index of the
  // run it went into, so that a name met before costs one hash lookup
  // instead of a binary search. Byte-identical names always compare equal,
  // so a text belongs to one run for as long as that run lives. A hint is
  // keyed by the text's hash alone and used only when its run is in use
  // and holds names equal to the new one (no other run can), so hints of
  // removed or reused runs, or of another text with the same hash, cost a
  // search at worst and need no clean-up beyond keeping their number
  // bounded.
  struct HashIsKey {
    std::size_t operator()(std::uint64_t hash) const {
      return static_cast<std::size_t>(hash);  // HashBytes of the text
    }
  };
  [[nodiscard]] std::size_t LowerBound(std::string_view name) const;
  [[nodiscard]] bool RunHolds(std::size_t run, std::string_view name) const;
  [[nodiscard]] std::size_t NewRun(std::size_t at, std::string_view name);
  static constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);
  // The hinted run that holds names equal to name, or kNoRun.
  [[nodiscard]] std::size_t HintedRun(std::uint64_t hash,
                                      std::string_view name) const;
  void Remember(std::uint64_t hash, std::size_t run);
  void ClearHints();
  void DropRemovedRuns();
  // The purge of a full list; see InsertName.
  void PurgeFull();

  bool case_sensitive_;
  std::vector<Run> runs_;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> free_runs_;
  tsl::robin_map<std::uint64_t, std::uint32_t, HashIsKey> hints_;
  std::size_t head_ = 0;         // order_[0, head_) were emptied by RemoveFirst
  std::size_t count_ = 0;        // names held, duplicates included
  std::size_t last_run_ = 0;     // pool index where the last name went
  std::uint64_t last_hash_ = 0;  // the hash of the last name inserted
};

}  // namespace korvane

#endif  // KORVANE_AREALIST_AREA_LIST_H_
