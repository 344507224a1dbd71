// One line of the tosser's log: its fields, and what it is to the scan.
// A pure function of the line and the tosser's name, shared by the scan and
// the check for lines added during the run.
//
// A line: flag (column 1), date (3-8), time (10-17), tag (19-22), text (24-).
#ifndef KORVANE_TOSSER_LOG_LINE_H_
#define KORVANE_TOSSER_LOG_LINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvane {

// Korvane's own tag in its completion entries.
inline constexpr std::string_view kOwnTag = "KVR";

// A log line is kept to this many characters (htick's lines keep more, see
// LogRules::line_capacity).
inline constexpr std::size_t kLogLineCapacity = 255;

struct TosserLogLine {
  bool empty = true;  // an empty line has no fields at all
  char flag = 0;
  std::string_view date;
  std::string_view time;
  std::string_view tag;   // keeps its trailing blanks
  std::string_view text;  // trimmed of blanks on both sides
};

// Splits a line; the fields are views into line.
[[nodiscard]] TosserLogLine SplitLogLine(std::string_view line);

// The named tosser's tag as it stands in the four tag columns, prepared once
// for a pass: a shorter name is filled with blanks (a three-letter tag is
// written with one blank after it); a longer one can never match.
// A tosser_name of "HTICK" (any case) selects htick's own log form instead.
struct LogRules {
  explicit LogRules(std::string_view tosser_name);
  bool name_can_match = false;
  std::array<char, 4> tag{};
  bool htick = false;
  // How much of a line is kept: an htick line names two full paths.
  std::size_t line_capacity = 0;
};

// What one log line is to the scan.
enum class LogLineKind : std::uint8_t {
  kOther,
  kCompletionEntry,  // one of Korvane's own entries
  kAcceptedFile,     // the named tosser accepted a file
};

struct LogLineDecision {
  LogLineKind kind = LogLineKind::kOther;
  bool tosser_line = false;  // carries the named tosser's tag
  // Of a completion entry: the date and time columns.
  std::string_view date;
  std::string_view time;
  // Of an accepted file: the file name (cut to 20 characters; whole in
  // htick's log) and the directory (cut to 255, without one trailing
  // separator), joined by separator for the lookup.
  std::string_view file_name;
  std::string_view directory;
  char separator = '\\';
};

// Decides what line (without its line end, cut to rules.line_capacity
// characters) is. The views point into line. The scan and the check for lines
// added during the run both decide through this one function.
[[nodiscard]] LogLineDecision DecideLogLine(std::string_view line,
                                            const LogRules& rules);

}  // namespace korvane

#endif  // KORVANE_TOSSER_LOG_LINE_H_
