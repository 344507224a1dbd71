// The tosser's TICK-style log: reading accepted-file lines since Korvane's
// last completion entry (what one line is, is decided by log_line.h; the
// entry itself is written by completion_entry.h).
#ifndef KORVANE_TOSSER_TOSSER_LOG_H_
#define KORVANE_TOSSER_TOSSER_LOG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areafile/area_lookup.h"
#include "arealist/area_list.h"
#include "os/host.h"
#include "tosser/log_line.h"
#include "tosser/parallel_log_scan.h"

namespace korvane {

struct TosserScanResult {
  // Each reported: no completion entry may follow.
  bool log_missing = false;
  bool area_file_missing = false;
  bool area_file_damaged = false;
  // The name of the file (log or area file) whose read failed; empty when
  // every read succeeded. Nothing was reported yet: the run ends.
  std::string read_failed;
  // The failed read was the log's being cut short while it was read.
  bool read_cut_short = false;
  // Lines of the whole log carrying the named tosser's tag (in htick's log:
  // lines of htick's form).
  int tosser_lines = 0;
  int accepted_files = 0;  // accepted-file lines since the last entry
  int logged_files = 0;    // accepted-file lines in the whole log
  // htick wrote lines but never a moved file, so its LogLevels most likely
  // leave the level out (reported). No completion entry may follow, so that
  // the files are found once the level is added.
  bool htick_moves_not_logged = false;
  // The log's bytes the scan read, and the offset from which a later look
  // at the log reads again: the end of its last line, or that line's start
  // when it had no line end (it may have been half written).
  std::uint64_t scanned_size = 0;
  std::uint64_t resume_offset = 0;
  // When asked for: for each accepted file since the last entry, in log
  // order, the path looked up, " -> " and its area (or "no area").
  std::vector<std::string> routes;
};

// Reads the log and inserts the areas of the files that tosser_name accepted
// since the last completion entry into list. In the log only the Ctrl-Z
// bytes at its very end end the input; any other Ctrl-Z ends a line. With
// the name "HTICK" (any case) it reads htick's log form. At the end of the
// pass it warns, once per directory, of the directories of those files that
// no area claims ("Warning: no file area for DIR", DIR as the first such
// line wrote it), of a tosser that wrote no line at all ("Warning: tosser
// NAME wrote no line in LOG"), and of an htick that logged no moved file.
// keep_routes fills the result's routes; scan_options say how a tagged log
// is read (ScanLog; its lookup_for_threads is the pass's own).
TosserScanResult ScanTosserLog(Host& host, AreaLookup& lookup, AreaList& list,
                               const std::string& area_file_name,
                               const std::string& log_file_name,
                               const std::string& tosser_name,
                               bool keep_routes = false,
                               const LogScanOptions& scan_options = {});

struct LogGrowth {
  bool read_failed = false;
  bool grew = false;       // the log holds more bytes than the scan read
  int accepted_files = 0;  // accepted by the named tosser in the new text
  std::int64_t size = -1;  // the log's size that the check read up to
};

// Reads what was added to the log since scan (only that, from the scan's
// resume offset), by the scan's rules.
[[nodiscard]] LogGrowth CheckLogGrowth(AppendFile& log,
                                       const TosserScanResult& scan,
                                       const std::string& tosser_name);

}  // namespace korvane

#endif  // KORVANE_TOSSER_TOSSER_LOG_H_
