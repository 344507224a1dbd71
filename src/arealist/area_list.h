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
  // When the list is full, duplicates are purged first; a list still
  // holding kMaxNames different names throws FatalError{kListFull}.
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
  bool case_sensitive_;
  std::vector<std::string> names_;
  std::size_t head_ = 0;  // names_[0, head_) were removed by RemoveFirst
};

}  // namespace korvane

#endif  // KORVANE_AREALIST_AREA_LIST_H_
