// The tosser's TICK-style log: reading accepted-file lines since Korvane's
// last completion entry, and appending that entry.
//
// A line: flag (column 1), date (3-8), time (10-17), tag (19-22), text (24-).
#ifndef KORVANE_TOSSER_TOSSER_LOG_H_
#define KORVANE_TOSSER_TOSSER_LOG_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
  // Each reported: no completion entry may follow.
  bool log_missing = false;
  bool area_file_missing = false;
  bool area_file_damaged = false;
  // Lines of the whole log that carry the tosser's tag.
  std::size_t tosser_lines = 0;
  // The tosser's accepted-file lines since the last completion entry.
  std::size_t accepted_files = 0;
  // When asked for: for each of those files, in log order, the path looked
  // up, " -> " and its area (or "no area").
  std::vector<std::string> routes;
};

// Reads the log and inserts the areas of the files that tosser_name accepted
// since the last completion entry into list. At the end of the pass it
// warns, once per directory, of the directories of those files that no
// area claims ("Warning: no file area for DIR", DIR as the first such line
// wrote it), and of a tosser that wrote no line at all ("Warning: tosser
// NAME wrote no line in LOG").
TosserScanResult ScanTosserLog(Host& host, AreaLookup& lookup, AreaList& list,
                               const std::string& area_file_name,
                               const std::string& log_file_name,
                               const std::string& tosser_name,
                               bool keep_routes = false);

// value in decimal, with a leading "0" when it has one digit.
[[nodiscard]] std::string TwoDigits(int value);

// Appends one line in the log's format to an existing log. Returns false
// when the log cannot be opened for appending.
bool AppendLogEntry(Host& host, const std::string& log_file_name, char flag,
                    std::string_view tag, std::string_view text, bool echo);

}  // namespace korvane

#endif  // KORVANE_TOSSER_TOSSER_LOG_H_
