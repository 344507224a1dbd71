/*
 * Keeps the lines of a configuration file in a vector, up to a fixed maximum, and reports overflow
 * through the host. Adding checks the maximum first and then makes room. Both readers give the
 * empty string for a bad index, but only LineAt reports it.
 */
#include "inifile/option_collection.h"

#include <algorithm>
#include <cstdlib>

namespace korvane {

namespace {

const std::string& EmptyText() {
  // Never freed, so references handed out stay valid even while static objects are destroyed at
  // exit.
  static const std::string* const kEmpty = new std::string();
  return *kEmpty;
}

}  // namespace

OptionCollection::OptionCollection(Host& host, std::int16_t initial_room,
                                   std::int16_t growth_step)
    : host_(host),
      growth_step_(
          static_cast<std::size_t>(std::max<std::int16_t>(growth_step, 1))) {
  // A negative room becomes 0 first; cast straight to std::size_t it would be a huge request.
  lines_.reserve(
      static_cast<std::size_t>(std::max<std::int16_t>(initial_room, 0)));
}

void OptionCollection::ListError(std::int16_t code, std::int16_t info) {
  std::string_view text;
  switch (std::abs(code)) {
    case 1:
      text = "Index out of range";
      break;
    case 2:
      text = "Collection Overflow";
      break;
    default:
      break;
  }
  std::string line = "Option Collection Error: ";
  line += text;
  line += " info:";
  line += std::to_string(info);
  line += '\n';
  host_.Write(line);
}

void OptionCollection::AddLine(std::string_view text) {
  if (lines_.size() >= static_cast<std::size_t>(kMaxOptionLines)) {
    ListError(kCollectionOverflow, Count());
    return;
  }
  // With step 10, a full store of 100 reserves 200; one of 10000 is cut to 16380 instead of 20000.
  if (lines_.size() == lines_.capacity()) {
    // Grow by the step at least, and by the store's size once that is larger,
    // so that reading thousands of lines does not copy the store each time.
    lines_.reserve(std::min<std::size_t>(
        lines_.size() + std::max(growth_step_, lines_.size()),
        static_cast<std::size_t>(kMaxOptionLines)));
  }
  lines_.emplace_back(text);
}

const std::string& OptionCollection::LineAt(std::int16_t index) {
  if (index < 0 || index >= Count()) {
    ListError(kIndexOutOfRange, index);
    return EmptyText();
  }
  return lines_[static_cast<std::size_t>(index)];
}

const std::string& OptionCollection::Line(std::int32_t index) const {
  if (index < 0 || index >= static_cast<std::int32_t>(lines_.size())) {
    return EmptyText();
  }
  return lines_[static_cast<std::size_t>(index)];
}

}  // namespace korvane
