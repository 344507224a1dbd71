// Korvane's completion entry in the tosser's log (the line format is
// described in tosser_log.h), or on standard output.
#ifndef KORVANE_TOSSER_COMPLETION_ENTRY_H_
#define KORVANE_TOSSER_COMPLETION_ENTRY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "os/host.h"
#include "tosser/tosser_log.h"

namespace korvane {

// value in decimal, with a leading "0" when it has one digit.
[[nodiscard]] std::string TwoDigits(int value);

enum class EntryOutcome {
  kWritten,
  kReadFailed,   // its end could not be read
  kWriteFailed,  // the entry was taken back: nothing of it is left in force
  kLogChanged,   // the log's size is no longer expected_size; nothing written
  // The log's last line has no line end (a line the tosser may still be
  // writing, which an entry would split); nothing written.
  kUnfinishedLine,
  // Another program's bytes landed before the entry, which would hide them:
  // the entry was blanked out where it landed.
  kOvertaken,
  // The log was cut between the look at its end and the append, so the
  // entry landed at its new end, after bytes it never saw: it was blanked
  // out there (or went with a later cut).
  kLogCut,
};

// Appends one line in the log's format to log, which it then syncs and
// closes. The line goes after the Ctrl-Z bytes at the log's end, which are
// then overwritten by line feeds (so that readers that stop at a Ctrl-Z
// read on to it); no byte of the log that the entry did not write is ever
// removed. A line that landed elsewhere than where the log ended is
// blanked out (kOvertaken, or kLogCut when the log is now too short to
// hold it there), the marks left as they were. A
// failed or short append, or a failed sync or close, takes the entry back:
// the marks are restored and the log cut back to what it was (the entry
// blanked out in place instead when other bytes came after it). With
// expected_size (not negative), a log of another size is left alone.
EntryOutcome AppendEntryTo(Host& host, AppendFile& log, char flag,
                           std::string_view tag, std::string_view text,
                           bool echo, std::int64_t expected_size = -1);

// How the completion entry of a run ended.
enum class EntryStep {
  kWritten,
  kUnfinishedLine,  // the log still ends in an unfinished line
  kRotatedOrCut,    // its name names another file now, or it was cut
  kGrew,  // the tosser accepted files after the scan, or another program
          // wrote right before the entry landed
  kReadFailed,
  kWriteFailed,  // the entry was taken back
};

// Appends the completion entry with text to log, the file opened before
// the scan and named log_name, when that is still the file the name names
// and holds what the scan read; when its last line is finished (waiting up
// to the host's LineEndWait for the tosser to finish it); and when
// tosser_name accepted no file after the scan (in the log's new text,
// checked again until the entry lands where the log ended).
EntryStep WriteCompletionEntry(Host& host, AppendFile& log,
                               const std::string& log_name,
                               const TosserScanResult& scan,
                               const std::string& tosser_name,
                               std::string_view text);

// Opens the existing log log_file_name (standard output when empty) and
// appends the entry there. True when the line was written.
bool AppendLogEntry(Host& host, const std::string& log_file_name, char flag,
                    std::string_view tag, std::string_view text, bool echo);

}  // namespace korvane

#endif  // KORVANE_TOSSER_COMPLETION_ENTRY_H_
