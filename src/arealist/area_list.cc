#include "arealist/area_list.h"

#include <algorithm>
#include <iterator>

#include "driver/fatal_error.h"
#include "text/string_util.h"

namespace korvane {

int CompareAreaNames(std::string_view a, std::string_view b,
                     bool case_sensitive) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int x = static_cast<unsigned char>(a[i]);
    int y = static_cast<unsigned char>(b[i]);
    if (x != y && !case_sensitive) {
      x = static_cast<unsigned char>(UpperChar(a[i]));
      y = static_cast<unsigned char>(UpperChar(b[i]));
    }
    if (x != y) {
      return x - y;
    }
  }
  // The end of a name counts as a zero byte, so a name sorts before every
  // longer name that begins with it.
  if (a.size() == b.size()) {
    return 0;
  }
  return a.size() < b.size() ? -1 : 1;
}

AreaList::AreaList(bool case_sensitive) : case_sensitive_(case_sensitive) {
  runs_.reserve(16);
}

std::size_t AreaList::LowerBound(std::string_view name) const {
  // The first run that is not smaller than name, by binary search.
  std::size_t low = head_;
  std::size_t high = runs_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (CompareAreaNames(runs_[middle].copies.front().text, name,
                         case_sensitive_) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void AreaList::DropRemovedRuns() {
  if (head_ > 0) {
    runs_.erase(runs_.begin(),
                runs_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
    last_run_ = 0;
  }
}

void AreaList::InsertName(std::string name) {
  DropRemovedRuns();
  if (count_ >= kMaxNames) {
    // A busy board can accept more files between two runs than the list
    // holds; the duplicates among them must not end the run.
    PurgeFull();
    if (count_ >= kMaxNames) {
      throw FatalError{kListFull};
    }
  }
  std::size_t at = last_run_;
  if (at >= runs_.size() || CompareAreaNames(runs_[at].copies.front().text,
                                             name, case_sensitive_) != 0) {
    at = LowerBound(name);
  }
  if (at < runs_.size() && CompareAreaNames(runs_[at].copies.front().text, name,
                                            case_sensitive_) == 0) {
    // Equal to the names of this run: the new name goes before them all.
    std::vector<Copies>& copies = runs_[at].copies;
    if (copies.back().text == name) {
      ++copies.back().times;
    } else {
      copies.push_back({std::move(name), 1});
    }
  } else {
    Run run;
    run.copies.push_back({std::move(name), 1});
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at),
                 std::move(run));
  }
  last_run_ = at;
  ++count_;
}

std::int16_t AreaList::Count() const {
  return static_cast<std::int16_t>(count_);
}

const std::string& AreaList::First() const {
  return runs_[head_].copies.back().text;
}

void AreaList::RemoveFirst() {
  // O(1): the front only moves; removed runs are dropped before the next
  // insertion.
  std::vector<Copies>& copies = runs_[head_].copies;
  if (--copies.back().times == 0) {
    copies.pop_back();
    if (copies.empty()) {
      std::vector<Copies>().swap(copies);
      ++head_;
    }
  }
  --count_;
  if (count_ == 0) {
    Clear();
  }
}

void AreaList::Clear() {
  runs_.clear();
  head_ = 0;
  count_ = 0;
  last_run_ = 0;
}

void AreaList::PurgeDuplicates() {
  DropRemovedRuns();
  // Within a run, only the first in list order (the newest) can stay.
  for (Run& run : runs_) {
    run.copies.erase(run.copies.begin(), run.copies.end() - 1);
    run.copies.front().times = 1;
  }
  // Byte order can put names that differ only in case side by side in
  // neighbouring runs; of those, too, only the first stays. Equality with
  // case ignored is an equivalence, so comparing with the last name kept
  // is the same as comparing with the left neighbour.
  if (case_sensitive_) {
    runs_.erase(std::unique(runs_.begin(), runs_.end(),
                            [](const Run& a, const Run& b) {
                              return EqualsIgnoreCase(a.copies.front().text,
                                                      b.copies.front().text);
                            }),
                runs_.end());
  }
  count_ = runs_.size();
  last_run_ = 0;
}

void AreaList::PurgeFull() {
  if (!case_sensitive_) {
    // Names equal with case ignored all stand in one run, and a later equal
    // name goes before them, so purging now leaves the same final list.
    PurgeDuplicates();
    return;
  }
  // In byte order, names that differ only in case may stand apart, and a
  // name inserted later may come between them: a purge now could remove a
  // name that the final purge keeps. Byte-identical names always stay
  // together, so only those are reduced now.
  for (Run& run : runs_) {
    run.copies.front().times = 1;
  }
  count_ = runs_.size();
}

std::vector<std::string> AreaList::Names() const {
  std::vector<std::string> names;
  names.reserve(count_);
  for (std::size_t i = head_; i < runs_.size(); ++i) {
    const std::vector<Copies>& copies = runs_[i].copies;
    // Newest first: the copies are kept oldest first.
    for (std::size_t k = copies.size(); k-- > 0;) {
      names.insert(names.end(), copies[k].times, copies[k].text);
    }
  }
  return names;
}

}  // namespace korvane
