#include "arealist/area_list.h"

#include <algorithm>
#include <iterator>

#include "base/fatal_error.h"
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

namespace {

// Beyond this many remembered texts, the hints are dropped and built anew,
// so that a long run of case variants cannot grow them without end.
constexpr std::size_t kMaxHints = 2 * AreaList::kMaxNames;

}  // namespace

AreaList::AreaList(bool case_sensitive) : case_sensitive_(case_sensitive) {
  runs_.reserve(16);
  order_.reserve(16);
}

std::size_t AreaList::LowerBound(std::string_view name) const {
  // The first run that is not smaller than name, by binary search.
  std::size_t low = head_;
  std::size_t high = order_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (CompareAreaNames(runs_[order_[middle]].copies.back().text, name,
                         case_sensitive_) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

bool AreaList::RunHolds(std::size_t run, std::string_view name) const {
  if (run >= runs_.size() || runs_[run].copies.empty()) {
    return false;
  }
  // Mostly the run's newest name is this very text.
  const std::string& newest = runs_[run].copies.back().text;
  return newest == name ||
         (!case_sensitive_ &&
          CompareAreaNames(newest, name, /*case_sensitive=*/false) == 0);
}

std::size_t AreaList::NewRun(std::size_t at, std::string_view name) {
  // Room in order_ first, so that nothing can fail once the run holds the
  // name.
  if (order_.size() == order_.capacity()) {
    order_.reserve(std::max<std::size_t>(16, 2 * order_.size()));
  }
  std::size_t run;
  if (free_runs_.empty()) {
    run = runs_.size();
    runs_.emplace_back();
  } else {
    run = free_runs_.back();
    free_runs_.pop_back();
  }
  runs_[run].copies.push_back({std::string(name), 1});
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at),
                static_cast<std::uint32_t>(run));
  return run;
}

void AreaList::DropRemovedRuns() {
  if (head_ > 0) {
    free_runs_.insert(free_runs_.end(), order_.begin(),
                      order_.begin() + static_cast<std::ptrdiff_t>(head_));
    order_.erase(order_.begin(),
                 order_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

std::size_t AreaList::HintedRun(std::uint64_t hash,
                                std::string_view name) const {
  const auto it = hints_.find(hash);
  if (it != hints_.end() && RunHolds(it->second, name)) {
    return it->second;
  }
  return kNoRun;
}

void AreaList::Remember(std::uint64_t hash, std::size_t run) {
  if (hints_.size() >= kMaxHints) {
    ClearHints();
  }
  // A hint with this hash that HintedRun passed over is stale (or, rarely,
  // belongs to another text with the same hash): it is replaced.
  hints_[hash] = static_cast<std::uint32_t>(run);
}

void AreaList::ClearHints() { hints_.clear(); }

void AreaList::InsertName(std::string_view name) {
  InsertName(name, HashBytes(name));
}

void AreaList::InsertName(std::string_view name, std::uint64_t hash) {
  DropRemovedRuns();
  if (count_ >= kMaxNames) {
    // A busy board can accept more files between two runs than the list
    // holds; the duplicates among them must not end the run.
    PurgeFull();
    if (count_ >= kMaxNames) {
      throw FatalError{kListFull};
    }
  }
  // The run of the last name, then the remembered run of this text, then
  // a binary search.
  // The hash first: it tells most other names apart without touching the
  // run's memory.
  std::size_t run = last_run_;
  if (hash != last_hash_ || run >= runs_.size() || runs_[run].copies.empty() ||
      runs_[run].copies.back().text != name) {
    run = HintedRun(hash, name);
    if (run == kNoRun) {
      const std::size_t at = LowerBound(name);
      if (at < order_.size() && RunHolds(order_[at], name)) {
        run = order_[at];
        Remember(hash, run);
      } else {
        run = NewRun(at, name);
        Remember(hash, run);
        last_run_ = run;
        last_hash_ = hash;
        ++count_;
        return;
      }
    }
  }
  // Equal to the names of this run: the new name goes before them all.
  std::vector<Copies>& copies = runs_[run].copies;
  if (copies.back().text == name) {
    ++copies.back().times;
  } else {
    copies.push_back({std::string(name), 1});
  }
  last_run_ = run;
  last_hash_ = hash;
  ++count_;
}

std::int16_t AreaList::Count() const {
  return static_cast<std::int16_t>(count_);
}

const std::string& AreaList::First() const {
  return runs_[order_[head_]].copies.back().text;
}

void AreaList::RemoveFirst() {
  // O(1): the front only moves; removed runs are dropped before the next
  // insertion.
  std::vector<Copies>& copies = runs_[order_[head_]].copies;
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
  order_.clear();
  free_runs_.clear();
  ClearHints();
  head_ = 0;
  count_ = 0;
  last_run_ = 0;
}

void AreaList::PurgeDuplicates() {
  DropRemovedRuns();
  // Within a run, only the first in list order (the newest) can stay.
  for (const std::uint32_t run : order_) {
    std::vector<Copies>& copies = runs_[run].copies;
    copies.erase(copies.begin(), copies.end() - 1);
    copies.front().times = 1;
  }
  // Byte order can put names that differ only in case side by side in
  // neighbouring runs; of those, too, only the first stays. Equality with
  // case ignored is an equivalence, so comparing with the last name kept
  // is the same as comparing with the left neighbour.
  if (case_sensitive_ && !order_.empty()) {
    std::size_t kept = 1;
    for (std::size_t i = 1; i < order_.size(); ++i) {
      const std::uint32_t run = order_[i];
      if (EqualsIgnoreCase(runs_[order_[kept - 1]].copies.front().text,
                           runs_[run].copies.front().text)) {
        std::vector<Copies>().swap(runs_[run].copies);
        free_runs_.push_back(run);
      } else {
        order_[kept++] = run;
      }
    }
    order_.resize(kept);
  }
  count_ = order_.size();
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
  for (const std::uint32_t run : order_) {
    runs_[run].copies.front().times = 1;
  }
  count_ = order_.size();
}

std::vector<std::string> AreaList::Names() const {
  std::vector<std::string> names;
  names.reserve(count_);
  for (std::size_t i = head_; i < order_.size(); ++i) {
    const std::vector<Copies>& copies = runs_[order_[i]].copies;
    // Newest first: the copies are kept oldest first.
    for (std::size_t k = copies.size(); k-- > 0;) {
      names.insert(names.end(), copies[k].times, copies[k].text);
    }
  }
  return names;
}

}  // namespace korvane
