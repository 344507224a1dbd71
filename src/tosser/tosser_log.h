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
  // its header lines).
  int tosser_lines = 0;
  int completion_entries = 0;  // Korvane's own entries met
  int accepted_files = 0;      // accepted-file lines since the last entry
  int logged_files = 0;        // accepted-file lines in the whole log
  // htick wrote lines but never a moved file, so its LogLevels most likely
  // leave the level out (reported). No completion entry may follow, so that
  // the files are found once the level is added.
  bool htick_moves_not_logged = false;
  // A warning about the set-up was printed (a tosser that wrote no line or
  // no accepted-file line, an htick without level M): no completion entry
  // may follow, and the run says so by its exit code.
  bool setup_wrong = false;
  // The log holds no completion entry and its newest rotated copy is
  // compressed (reported): the files accepted before the rotation are not
  // looked at, so no entry may follow.
  bool rotated_copy_compressed = false;
  // The log's bytes the scan read, and the offset from which a later look
  // at the log reads again: the end of its last line, or that line's start
  // when it had no line end (it may have been half written).
  std::uint64_t scanned_size = 0;
  std::uint64_t resume_offset = 0;
  // The last bytes the scan read (up to its final Ctrl-Z bytes), and where
  // they lie, when the log was given opened: a log that still holds them
  // was not cut and written again since.
  std::uint64_t tail_offset = 0;
  std::string tail;
  // The rotated copy whose lines were read before the log's, and how many
  // bytes of it were read: empty when none was.
  std::string rotated_copy;
  std::uint64_t rotated_copy_size = 0;
};

// Reads the log and inserts the areas of the files that tosser_name accepted
// since the last completion entry into list. In the log only the Ctrl-Z
// bytes at its very end end the input; any other Ctrl-Z ends a line. With
// the name "HTICK" (any case) it reads htick's log form. At the end of the
// pass it warns, once per directory, of the directories of those files that
// no area claims ("Warning: no file area for DIR", DIR as the first such
// line wrote it), of a tosser that wrote no line at all ("Warning: tosser
// NAME wrote no line in LOG"; for htick: no header line of its own), of one
// that wrote lines but not one accepted-file line ("Warning: tosser NAME
// logged no ACCEPTING line in LOG"), and of an htick that received files
// since the last entry but logged no moved file in the whole log. An area
// file with the message-area file's signature is refused like a missing
// one, with a line of its own.
// scan_options say how a tagged log is read (ScanTaggedLog; its
// index_for_threads is the pass's own).
// opened_log, when given, is the log log_file_name opened before the scan:
// the scan reads that file, whatever the name names meanwhile; and when it
// holds no completion entry, the lines of its newest rotated copy are read
// first (rotated_log.h), or a compressed copy is warned of.
TosserScanResult ScanTosserLog(Host& host, AreaLookup& lookup, AreaList& list,
                               const std::string& area_file_name,
                               const std::string& log_file_name,
                               const std::string& tosser_name,
                               const LogScanOptions& scan_options = {},
                               AppendFile* opened_log = nullptr);

// For a dry run, after its report lines: prints, for each file that the
// scan found accepted since the last completion entry, in log order, the
// line "  PATH -> AREA" (the path looked up, and its area or "no area").
// The log is read once more, up to what the scan read, so that no more is
// held than the scan holds, however many files there are; the lookup is
// made again, without its trace. The rotated copy that the scan read first
// is read first again. opened_log, when given, is the log the scan read.
// Nothing when the scan found no log or no area file. False when a read of
// the log failed (nothing reported).
bool PrintRoutes(Host& host, const std::string& area_file_name,
                 const std::string& log_file_name,
                 const std::string& tosser_name, const TosserScanResult& scan,
                 AppendFile* opened_log = nullptr);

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
