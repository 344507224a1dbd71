// Sections and subsections of the configuration reader, and saved positions.
#include <algorithm>

#include "inifile/ini_file.h"
#include "text/string_util.h"

namespace korvane {

namespace {

// Names taken from header lines are cut to this many characters of bracket
// text before they are compared; requested names are cut alike.
constexpr std::int16_t kCompareLength = 41;
// The length of the current names that a selection is compared with.
constexpr std::int16_t kCurrentNameLength = 101;
// A boundary line has its "]" within this many characters.
constexpr std::size_t kBoundaryWidth = 40;

// The line must hold at least two characters, or the length wraps; both callers test
// IsSectionHeader first. With max_length 6, "[Main|Extra]" gives "Main|E".
std::string_view BracketText(std::string_view line, std::int16_t max_length) {
  std::string_view text = line.substr(1, line.size() - 2);
  return text.substr(
      0, static_cast<std::size_t>(std::max<std::int16_t>(max_length, 0)));
}

}  // namespace

bool IniFile::IsSectionHeader(std::string_view line) {
  return line.size() >= 4 && line.front() == '[' && line.back() == ']';
}

bool IniFile::IsBoundaryLine(std::string_view line) {
  if (line.empty() || line.front() != '[') {
    return false;
  }
  // A line of up to 40 characters is judged by its last one, a longer line by its 40th. "[A]" is
  // therefore a boundary though too short for a header, and a 50-character header is a boundary
  // only if its 40th character is "]". The empty line has to be ruled out first, or the index
  // would wrap.
  return line[std::min(line.size(), kBoundaryWidth) - 1] == ']';
}

std::string IniFile::ComparisonForm(std::string_view name) {
  return UpperString(StripChars(name, " "));
}

std::string IniFile::SectionNameOf(std::string_view line, bool normalize,
                                   std::int16_t max_length) {
  if (!IsSectionHeader(line)) {
    return {};
  }
  std::string_view text = BracketText(line, max_length);
  // The cut to max_length comes before the split and before blanks are removed, so blanks and the
  // subsection part use up length too.
  text = text.substr(0, text.find('|'));
  return normalize ? ComparisonForm(text) : std::string(text);
}

std::string IniFile::SubsectionNameOf(std::string_view line, bool normalize,
                                      std::int16_t max_length) {
  if (!IsSectionHeader(line)) {
    return {};
  }
  std::string_view text = BracketText(line, max_length);
  const std::size_t bar = text.find('|');
  // Without a bar the section name stands in, so a repeated [Main] inside section Main can be
  // selected as subsection Main.
  if (bar != std::string_view::npos) {
    text.remove_prefix(bar + 1);
  }
  if (!text.empty() && text.back() == ']') {
    text.remove_suffix(1);
  }
  return normalize ? ComparisonForm(text) : std::string(text);
}

LineRange IniFile::FindSection(std::string_view name) const {
  const std::string key =
      ComparisonForm(name.substr(0, static_cast<std::size_t>(kCompareLength)));
  if (key.empty()) {
    return {true, 0, Count()};
  }
  std::int16_t first = -1;
  for (std::int16_t i = 0; i < Count(); ++i) {
    if (SectionNameOf(Line(i), true, kCompareLength) == key) {
      // Ranges are half-open and start after the header. A header on the last line gives an empty
      // range that still counts as found.
      first = static_cast<std::int16_t>(i + 1);
      break;
    }
  }
  if (first < 0) {
    return {};
  }
  for (std::int16_t i = first; i < Count(); ++i) {
    const std::string section = SectionNameOf(Line(i), true, kCompareLength);
    // Ordinary lines and headers such as [|Extra] have an empty section name and do not end the
    // section; neither does [Main|Extra] within Main.
    if (!section.empty() && section != key) {
      return {true, first, i};
    }
  }
  return {true, first, Count()};
}

LineRange IniFile::FindSubsection(std::string_view name) const {
  const std::string key =
      ComparisonForm(name.substr(0, static_cast<std::size_t>(kCompareLength)));
  if (key.empty()) {
    return {true, section_first_, section_end_};
  }
  const std::int16_t from = std::max<std::int16_t>(section_first_, 0);
  // Clamped so that Line is asked only for stored lines, even where the selected range reaches
  // further.
  const std::int16_t to = std::min(section_end_, Count());
  std::int16_t first = -1;
  for (std::int16_t i = from; i < to; ++i) {
    // The section part is not compared: with the whole store selected, the first header with this
    // subsection name wins, whichever section it belongs to.
    if (SubsectionNameOf(Line(i), true, kCompareLength) == key) {
      first = static_cast<std::int16_t>(i + 1);
      break;
    }
  }
  if (first < 0) {
    return {};
  }
  for (std::int16_t i = first; i < to; ++i) {
    if (IsBoundaryLine(Line(i))) {
      return {true, first, i};
    }
  }
  return {true, first, section_end_};
}

void IniFile::SelectSection(std::string_view name) {
  const std::string key = ComparisonForm(name);
  if (!key.empty() &&
      key == ComparisonForm(CurrentSectionName(kCurrentNameLength))) {
    return;
  }
  const LineRange range = FindSection(name);
  if (!range.found) {
    return;
  }
  section_first_ = range.first;
  section_end_ = range.end;
  // Must follow the two assignments, because the empty name copies section_first_ and section_end_
  // into the subsection.
  SelectSubsection("");
}

void IniFile::SelectSubsection(std::string_view name) {
  const std::string key = ComparisonForm(name);
  if (!key.empty() &&
      key == ComparisonForm(CurrentSubsectionName(kCurrentNameLength))) {
    return;
  }
  const LineRange range = FindSubsection(name);
  if (!range.found) {
    return;
  }
  subsection_first_ = range.first;
  subsection_end_ = range.end;
}

std::string IniFile::CurrentSectionName(std::int16_t max_length) const {
  if (section_first_ < 1) {
    return {};
  }
  return SectionNameOf(Line(section_first_ - 1), false, max_length);
}

std::string IniFile::CurrentSubsectionName(std::int16_t max_length) const {
  // A named subsection starts after its own header, which lies at or after section_first_, so its
  // start is always greater. Equal starts mean the whole section is selected.
  if (subsection_first_ <= section_first_) {
    return {};
  }
  return SubsectionNameOf(Line(subsection_first_ - 1), false, max_length);
}

std::unique_ptr<PositionRecord> IniFile::SavePosition() const {
  auto record = std::make_unique<PositionRecord>();
  record->section_first = section_first_;
  record->section_end = section_end_;
  record->subsection_first = subsection_first_;
  record->subsection_end = subsection_end_;
  record->expand = expand_refs_;
  record->section_name = CurrentSectionName(kCurrentNameLength);
  record->subsection_name = CurrentSubsectionName(kCurrentNameLength);
  record->reload_count = reload_count_;
  return record;
}

void IniFile::RestorePosition(const PositionRecord* record) {
  if (record == nullptr) {
    return;
  }
  expand_refs_ = record->expand;
  // Indexes hold only for the lines they were taken from; after another load the same numbers may
  // point at different lines, so the names are looked up instead.
  if (record->reload_count == reload_count_) {
    section_first_ = record->section_first;
    section_end_ = record->section_end;
    subsection_first_ = record->subsection_first;
    subsection_end_ = record->subsection_end;
    return;
  }
  // The section goes first, since the subsection is searched for inside the selected section. An
  // empty saved name selects the whole store or the whole section.
  SelectSection(record->section_name);
  SelectSubsection(record->subsection_name);
}

// Takes ownership, so the record is freed on return; a null one passes through harmlessly.
void IniFile::DropPosition(std::unique_ptr<PositionRecord> record) {
  RestorePosition(record.get());
}

}  // namespace korvane
