#include "tosser/log_line.h"

#include <cstring>

#include "text/string_util.h"
#include "tosser/htick_log.h"
#include "tosser/log_columns.h"

namespace korvane {

namespace {

// Capacities while scanning. An htick line names two full paths, the source and
// the destination; it keeps enough for both at their own capacity.
constexpr std::size_t kHtickLineCapacity = 1024;
constexpr std::size_t kFileNameCapacity = 20;
// The directory may be a long host path, so it keeps as much as a line.
constexpr std::size_t kDirectoryCapacity = 255;

// The text of an accepted-file line begins with this word and a blank.
constexpr std::string_view kAccepting = "ACCEPTING ";
// The file name is looked for from the blank after ACCEPTING; the directory
// search stops at the column after it.
constexpr std::size_t kFileNameStart = 9;
constexpr std::size_t kDirectoryStart = 10;

// line[pos, pos + width) as far as the line reaches.
std::string_view Field(std::string_view line, std::size_t pos,
                       std::size_t width) {
  if (pos >= line.size()) {
    return {};
  }
  return line.substr(pos, width);
}

// True when text begins with "ACCEPTING " in any letter case.
bool StartsWithAccepting(std::string_view text) {
  if (text.size() < kAccepting.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kAccepting.size(); ++i) {
    if (UpperChar(text[i]) != kAccepting[i]) {
      return false;
    }
  }
  return true;
}

// The file name of an accepted-file text: the word after ACCEPTING, cut to
// its capacity.
std::string_view AcceptedFileName(std::string_view text) {
  std::size_t begin = kFileNameStart;
  while (begin < text.size() && text[begin] == ' ') {
    ++begin;
  }
  std::size_t end = begin;
  while (end < text.size() && text[end] != ' ') {
    ++end;
  }
  return text.substr(begin, end - begin).substr(0, kFileNameCapacity);
}

// The target directory of an accepted-file text: its last word, but never
// reaching left of the column after ACCEPTING; cut to its capacity and
// without one trailing separator.
std::string_view AcceptedDirectory(std::string_view text) {
  std::size_t begin = kDirectoryStart;
  for (std::size_t i = text.size(); i > kDirectoryStart; --i) {
    if (text[i - 1] == ' ') {
      begin = i;
      break;
    }
  }
  std::string_view dir = Field(text, begin, kDirectoryCapacity);
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) {
    dir.remove_suffix(1);
  }
  return dir;
}

// A line of htick's log other than Korvane's own entries: the files it
// moved or put are accepted. htick writes no tag; its log is told by the
// header it writes each time it opens the log, which counts as its line.
LogLineDecision DecideHtickLine(std::string_view line) {
  LogLineDecision decision;
  decision.tosser_line = IsHtickHeader(line);
  const HtickLine h = ReadHtickLine(line);
  if (h.kind == HtickLineKind::kAcceptedFile) {
    decision.kind = LogLineKind::kAcceptedFile;
    decision.file_name = h.file_name;
    decision.directory = h.directory.substr(0, kDirectoryCapacity);
    decision.separator = h.dest[h.directory.size()];
  }
  return decision;
}

}  // namespace

TosserLogLine SplitLogLine(std::string_view line) {
  TosserLogLine fields;
  if (line.empty()) {
    return fields;
  }
  fields.empty = false;
  fields.flag = line[0];
  fields.date = Field(line, kDateColumn, kDateWidth);
  fields.time = Field(line, kTimeColumn, kTimeWidth);
  fields.tag = Field(line, kTagColumn, kTagWidth);
  if (line.size() > kTextColumn) {
    fields.text = TrimChars(line.substr(kTextColumn), " ", kSideBoth);
  }
  return fields;
}

LogRules::LogRules(std::string_view tosser_name)
    : name_can_match(tosser_name.size() <= kTagWidth),
      htick(IsHtickTosserName(tosser_name)),
      line_capacity(htick ? kHtickLineCapacity : kLogLineCapacity) {
  tag.fill(' ');
  if (name_can_match) {
    tosser_name.copy(tag.data(), tosser_name.size());
  }
}

LogLineDecision DecideLogLine(std::string_view line, const LogRules& rules) {
  LogLineDecision decision;
  // Most lines belong to other writers or to other events: they are told
  // apart by the four tag columns alone, with fixed-size compares, before
  // anything else is looked at. Korvane's own tag is "KVR" and a blank, or
  // "KVR" where the line ends, whatever the tosser is called.
  if (line.size() < kTagColumn + kOwnTag.size()) {
    return rules.htick ? DecideHtickLine(line) : decision;
  }
  const char* tag = line.data() + kTagColumn;
  const bool full_tag = line.size() >= kTagColumn + kTagWidth;
  if (std::memcmp(tag, kOwnTag.data(), kOwnTag.size()) == 0 &&
      (!full_tag || tag[kOwnTag.size()] == ' ')) {
    const TosserLogLine fields = SplitLogLine(line);
    decision.kind = LogLineKind::kCompletionEntry;
    decision.date = fields.date;
    decision.time = fields.time;
    return decision;
  }
  if (rules.htick) {
    return DecideHtickLine(line);
  }
  decision.tosser_line = full_tag && rules.name_can_match &&
                         std::memcmp(tag, rules.tag.data(), kTagWidth) == 0;
  if (!decision.tosser_line || line[0] == '|') {
    return decision;
  }
  // The word first, on the text without its leading blanks: the text
  // SplitLogLine gives is a start of that, so a line that fails here fails
  // there too, and most of the tosser's lines are not accepted files.
  std::size_t text = kTextColumn;
  while (text < line.size() && line[text] == ' ') {
    ++text;
  }
  if (text >= line.size() || !StartsWithAccepting(line.substr(text))) {
    return decision;
  }
  const TosserLogLine fields = SplitLogLine(line);
  if (!StartsWithAccepting(fields.text)) {
    return decision;
  }
  decision.kind = LogLineKind::kAcceptedFile;
  decision.file_name = AcceptedFileName(fields.text);
  decision.directory = AcceptedDirectory(fields.text);
  return decision;
}

}  // namespace korvane
