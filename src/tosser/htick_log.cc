#include "tosser/htick_log.h"

#include <cstddef>
#include <string_view>

#include "text/string_util.h"
#include "text/tagged_line_reader.h"

namespace korvane {

namespace {

constexpr std::string_view kMoved = " Moved ";
constexpr std::string_view kPut = " Put ";
constexpr std::string_view kTo = " to ";
// The keywords are looked for from the third character on: the first two
// are the level and its blank.
constexpr std::size_t kMessageSearchStart = 2;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool HoldsSeparator(std::string_view s) {
  return s.find_first_of("/\\") != std::string_view::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text after the first " Moved " or " Put " at or after the third
// character; *found is false when the line holds neither. Both are looked
// for at once, and only where a blank is followed by their first letter:
// almost every line of the log holds neither, and a library search per
// keyword (and per blank) cost more than the rest of the line's reading.
std::string_view AfterKeyword(std::string_view line, bool* found) {
  static constexpr BytePairs kStarts{{' ', 'M'}, {' ', 'P'}};
  *found = true;
  for (std::size_t at = FindPair(line, kMessageSearchStart, kStarts);
       at != std::string_view::npos; at = FindPair(line, at + 1, kStarts)) {
    const std::string_view rest = line.substr(at);
    if (rest.starts_with(kMoved)) {
      return rest.substr(kMoved.size());
    }
    if (rest.starts_with(kPut)) {
      return rest.substr(kPut.size());
    }
  }
  *found = false;
  return {};
}

// DEST of "SOURCE to DEST": the text after the last " to " that has a
// separator after it, with SOURCE not empty. Empty when there is none.
std::string_view Destination(std::string_view move) {
  std::size_t end = move.size();
  while (end > 0) {
    const std::size_t to = move.rfind(kTo, end - 1);
    if (to == std::string_view::npos || to == 0) {
      return {};
    }
    const std::string_view dest = move.substr(to + kTo.size());
    if (HoldsSeparator(dest)) {
      return dest;
    }
    end = to;
  }
  return {};
}

}  // namespace

bool IsHtickTosserName(std::string_view tosser_name) {
  if (tosser_name.size() != kHtickTosserName.size()) {
    return false;
  }
  for (std::size_t i = 0; i < tosser_name.size(); ++i) {
    if (UpperChar(tosser_name[i]) != kHtickTosserName[i]) {
      return false;
    }
  }
  return true;
}

HtickLine ReadHtickLine(std::string_view line) {
  HtickLine result;
  if (line.size() < 2 || line[1] != ' ') {
    return result;
  }
  if (line.size() > 2 && IsDigit(line[2])) {
    result.kind = HtickLineKind::kEvent;
  }
  if (line[0] == '|') {
    return result;
  }
  bool found = false;
  const std::string_view move = AfterKeyword(line, &found);
  // The quoted form is a hatch, which goes to a passthrough folder only.
  if (!found || move.empty() || move.front() == '"') {
    return result;
  }
  const std::string_view dest = TrimChars(Destination(move), " ", kSideRight);
  if (dest.empty()) {
    return result;
  }
  std::size_t sep = dest.size();
  while (!IsSeparator(dest[sep - 1])) {
    --sep;
  }
  result.kind = HtickLineKind::kAcceptedFile;
  result.dest = dest;
  result.directory = dest.substr(0, sep - 1);
  result.file_name = dest.substr(sep);
  return result;
}

}  // namespace korvane
