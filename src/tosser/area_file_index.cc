// AreaFileIndex.
#include <string>
#include <string_view>
#include <utility>

#include "os/path.h"
#include "text/string_util.h"
#include "tosser/area_file.h"
#include "tosser/area_file_2x.h"
#include "tosser/area_file_3x.h"
#include "tosser/area_record.h"

namespace korvane {

namespace {

// The length of text without the separators that end it.
std::size_t CoreLength(std::string_view text) {
  std::size_t n = text.size();
  // A path made of separators alone comes down to length 0 and is filed under the empty key.
  while (n > 0 && IsPathSeparator(text[n - 1])) {
    --n;
  }
  return n;
}

}  // namespace

// Files each area while the walk runs, so the order of areas_ is file order. The stored views
// point into the stream's image; only the folded keys are copies.
AreaFileIndex::AreaFileIndex(AreaFileStream& stream, bool three_x,
                             std::uint16_t record_size)
    : three_x_(three_x) {
  const auto add = [this, &stream](std::string_view name, std::string_view list,
                                   std::string_view path) {
    if (path.empty()) {
      return;  // an empty download path names no directory
    }
    const auto index = static_cast<std::uint32_t>(areas_.size());
    const std::size_t core = CoreLength(path);
    // The state is taken here, inside the walk, because it is what a scan stopping at this very
    // area would leave behind.
    areas_.push_back(Area{name, list, path, core, stream.GetState(), kNone});
    std::string key(path.substr(0, core));
    for (char& c : key) {
      c = UpperChar(c);
    }
    const auto [it, added] =
        chains_.emplace(std::move(key), Chain{index, index});
    // Appending at the chain's end keeps file order, so the first of several equal paths is met
    // first. If areas 2 and 5 share a key, first stays 2, last becomes 5 and areas_[2].next is 5.
    if (!added) {
      areas_[it->second.last].next = index;
      it->second.last = index;
    }
  };
  if (three_x) {
    area_file_internal::WalkEveryFAreaDatArea(stream, record_size, add);
  } else {
    area_file_internal::WalkEveryAreaDatRecord(stream, record_size, add);
  }
  // Must follow the walk: this is the state that goes with every answer of no match.
  end_ = stream.GetState();
  // True only if no answer can leave the stream failed. An area may be read whole and still carry
  // a failure, when only the skip to the next record ran past the end.
  answers_leave_stream_good_ = end_.error_state == AreaFileStream::kGood;
  for (const Area& area : areas_) {
    if (area.after.error_state != AreaFileStream::kGood) {
      answers_leave_stream_good_ = false;
    }
  }
}

// Returns the first area in file order that names dir, or nullptr. The keys are folded and find
// compares exactly, so dir must already be upper-cased.
const AreaFileIndex::Area* AreaFileIndex::Match(const std::string& dir) const {
  // A download path names dir when, folded, it is dir followed by nothing
  // but separators: the same key, and dir's own ending separators (if any)
  // begin the path's.
  const std::size_t core = CoreLength(dir);
  // Copies dir only when it has ending separators to take off.
  const auto it = core == dir.size() ? chains_.find(dir)
                                     : chains_.find(dir.substr(0, core));
  if (it == chains_.end()) {
    return nullptr;
  }
  const std::string_view tail = std::string_view(dir).substr(core);
  for (std::uint32_t i = it->second.first; i != kNone; i = areas_[i].next) {
    const Area& area = areas_[i];
    if (area.path.substr(area.core_length).starts_with(tail)) {
      return &area;
    }
  }
  return nullptr;
}

AreaScanResult AreaFileIndex::Answer(const std::string& dir,
                                     AreaFileStream::State* after) const {
  if (const Area* area = Match(dir)) {
    *after = area->after;
    // A match means that the path's first dir.size() characters fold to dir, so that is the length
    // kept.
    return area_file_internal::Answer(/*found=*/true, area->name,
                                      area->file_list, {area->path, dir.size()},
                                      dir);
  }
  *after = end_;
  return area_file_internal::Answer(/*found=*/false, {}, {}, {}, dir);
}

// The return value, not an empty name, tells whether an area matched, as a matching area may have
// no name.
bool AreaFileIndex::AreaName(const std::string& dir,
                             std::string* area_name) const {
  const Area* area = Match(dir);
  if (area == nullptr) {
    area_name->clear();
    return false;
  }
  *area_name =
      area_file_internal::AnsweredName(area->name, {area->path, dir.size()});
  return true;
}

}  // namespace korvane
