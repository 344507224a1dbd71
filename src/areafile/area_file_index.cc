// AreaFileIndex.
#include <string>
#include <string_view>
#include <utility>

#include "areafile/area_file.h"
#include "areafile/area_file_2x.h"
#include "areafile/area_file_3x.h"
#include "areafile/area_record.h"
#include "os/path.h"
#include "text/string_util.h"

namespace korvane {

namespace {

// The length of text without the separators that end it.
std::size_t CoreLength(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsPathSeparator(text[n - 1])) {
    --n;
  }
  return n;
}

}  // namespace

// Whether area is filed under key (folded).
bool AreaFileIndex::SameKey(const Area& area, std::string_view key) {
  return area.core_length == key.size() &&
         EqualsIgnoreCase(area.path.substr(0, area.core_length), key);
}

AreaFileIndex::AreaFileIndex(AreaFileStream& stream, bool three_x,
                             std::uint16_t record_size)
    : three_x_(three_x) {
  CollectAreas(stream, record_size);
  FileAreas();
  end_ = stream.GetState();
  answers_leave_stream_good_ = end_.error_state == AreaFileStream::kGood;
  for (const Area& area : areas_) {
    if (area.after.error_state != AreaFileStream::kGood) {
      answers_leave_stream_good_ = false;
    }
  }
}

void AreaFileIndex::CollectAreas(AreaFileStream& stream,
                                 std::uint16_t record_size) {
  const auto walk = [&](auto&& visit) {
    if (three_x_) {
      area_file_internal::WalkEveryFAreaDatArea(stream, record_size, visit);
    } else {
      area_file_internal::WalkEveryAreaDatRecord(stream, record_size, visit);
    }
  };
  // Walked twice, the first time to count, so that the list is allocated
  // once: growing it would copy it a dozen times on a large board, into
  // memory that is new each time, and a page of new memory costs more to
  // take up than a walk spends on it.
  const AreaFileStream::State start = stream.GetState();
  std::size_t count = 0;
  walk([&count](std::string_view, std::string_view, std::string_view path) {
    count += path.empty() ? 0 : 1;
  });
  stream.SetState(start);
  areas_.reserve(count);
  std::string expanded;
  walk([this, &stream, &expanded](std::string_view name, std::string_view list,
                                  std::string_view stored) {
    if (stored.empty()) {
      return;  // an empty download path names no directory
    }
    std::string_view path =
        area_file_internal::NamedPath(stored, stream.Folder(), &expanded);
    if (path.data() == expanded.data()) {
      path = expanded_paths_.emplace_back(std::move(expanded));
    }
    areas_.push_back(
        Area{name, list, path, CoreLength(path), stream.GetState(), kNone});
  });
}

void AreaFileIndex::FileAreas() {
  // Filed once all are known, so that the table is sized once: at most two
  // thirds full.
  std::size_t size = 16;
  while (2 * size < 3 * areas_.size()) {
    size *= 2;
  }
  chains_.resize(size);
  const std::size_t mask = size - 1;
  std::string key;
  for (std::uint32_t index = 0; index < areas_.size(); ++index) {
    Area& area = areas_[index];
    key.assign(area.path.substr(0, area.core_length));
    for (char& c : key) {
      c = UpperChar(c);
    }
    const std::uint64_t hash = HashBytes(key);
    std::size_t i = hash & mask;
    while (
        chains_[i].first != kNone &&
        !(chains_[i].hash == hash && SameKey(areas_[chains_[i].first], key))) {
      i = (i + 1) & mask;
    }
    Chain& chain = chains_[i];
    if (chain.first == kNone) {
      chain = Chain{hash, index, index};
    } else {
      areas_[chain.last].next = index;
      chain.last = index;
    }
  }
}

const AreaFileIndex::Chain* AreaFileIndex::FindChain(std::string_view key,
                                                     std::uint64_t hash) const {
  const std::size_t mask = chains_.size() - 1;
  for (std::size_t i = hash & mask; chains_[i].first != kNone;
       i = (i + 1) & mask) {
    const Chain& chain = chains_[i];
    if (chain.hash == hash && SameKey(areas_[chain.first], key)) {
      return &chain;
    }
  }
  return nullptr;
}

const AreaFileIndex::Area* AreaFileIndex::Match(const std::string& dir) const {
  // A download path names dir when, folded, it is dir followed by nothing
  // but separators: the same key, and dir's own ending separators (if any)
  // begin the path's.
  const std::string_view key = std::string_view(dir).substr(0, CoreLength(dir));
  const Chain* chain = FindChain(key, HashBytes(key));
  if (chain == nullptr) {
    return nullptr;
  }
  const std::string_view tail = std::string_view(dir).substr(key.size());
  for (std::uint32_t i = chain->first; i != kNone; i = areas_[i].next) {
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
    return area_file_internal::Answer(/*found=*/true, area->name,
                                      area->file_list, {area->path, dir.size()},
                                      dir);
  }
  *after = end_;
  return area_file_internal::Answer(/*found=*/false, {}, {}, {}, dir);
}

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
