// Korvane's completion entry in the tosser's log (the line format is
// described in tosser_log.h), or on standard output.
#ifndef KORVANE_TOSSER_COMPLETION_ENTRY_H_
#define KORVANE_TOSSER_COMPLETION_ENTRY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "os/host.h"

namespace korvane {

// value in decimal, with a leading "0" when it has one digit.
[[nodiscard]] std::string TwoDigits(int value);

enum class EntryOutcome {
  kWritten,
  kReadFailed,   // its end could not be read
  kWriteFailed,  // nothing of the entry is left in the log
  kLogChanged,   // the log's size is no longer expected_size; nothing written
};

// Appends one line in the log's format to log: it replaces exactly the
// Ctrl-Z bytes at the log's end, and is preceded by CR LF when the last
// line has no line end. A failed or short append cuts the log back to what
// it was, final Ctrl-Z bytes included. With expected_size (not negative),
// a log of another size is left alone.
EntryOutcome AppendEntryTo(Host& host, AppendFile& log, char flag,
                           std::string_view tag, std::string_view text,
                           bool echo, std::int64_t expected_size = -1);

// Opens the existing log log_file_name (standard output when empty) and
// appends the entry there. True when the line was written.
bool AppendLogEntry(Host& host, const std::string& log_file_name, char flag,
                    std::string_view tag, std::string_view text, bool echo);

}  // namespace korvane

#endif  // KORVANE_TOSSER_COMPLETION_ENTRY_H_
