// The tosser's TICK-style log: reading accepted-file lines since Korvane's
// last completion entry, and appending that entry.
//
// A line: flag (column 1), date (3-8), time (10-17), tag (19-22), text (24-).
#ifndef KORVANE_TOSSER_TOSSER_LOG_H_
#define KORVANE_TOSSER_TOSSER_LOG_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "arealist/area_list.h"
#include "os/host.h"
#include "tosser/find_file_list.h"

namespace korvane {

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

struct TosserScanResult {
  bool area_file_missing = false;  // reported: no completion entry may follow
  bool area_file_damaged = false;  // reported: no completion entry may follow
  // Over the whole log: the lines of the named tosser (in htick's log, the
  // lines of htick's form) and the accepted-file lines among them.
  std::int64_t tosser_lines = 0;
  std::int64_t accepted_files = 0;
  // htick wrote lines but never a moved file, so its LogLevels most likely
  // leave the level out (reported). No completion entry may follow, so that
  // the files are found once the level is added.
  bool htick_moves_not_logged = false;
};

// Reads the log and inserts the areas of the files that tosser_name accepted
// since the last completion entry into list. A tosser_name of "HTICK" (any
// case) reads htick's log form instead of the TICK-style one.
TosserScanResult ScanTosserLog(Host& host, AreaLookup& lookup, AreaList& list,
                               const std::string& area_file_name,
                               const std::string& log_file_name,
                               const std::string& tosser_name);

// value in decimal, with a leading "0" when it has one digit.
[[nodiscard]] std::string TwoDigits(int value);

// Appends one line in the log's format to an existing log. Returns false
// when the log cannot be opened for appending.
bool AppendLogEntry(Host& host, const std::string& log_file_name, char flag,
                    std::string_view tag, std::string_view text, bool echo);

}  // namespace korvane

#endif  // KORVANE_TOSSER_TOSSER_LOG_H_
