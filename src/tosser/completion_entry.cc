#include "tosser/completion_entry.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/line_reader.h"
#include "text/string_util.h"
#include "tosser/log_columns.h"

namespace korvane {

std::string TwoDigits(int value) {
  std::string digits = std::to_string(value);
  if (digits.size() == 1) {
    digits.insert(digits.begin(), '0');
  }
  return digits;
}

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The entry's line, without its line end, dated now.
std::string EntryLine(Host& host, char flag, std::string_view tag,
                      std::string_view text) {
  const DateTime now = host.CurrentDateTime();
  std::string date = TwoDigits(now.day);
  date.push_back(' ');
  if (now.month >= 1 && now.month <= 12) {
    date.append(kMonthNames[static_cast<std::size_t>(now.month - 1)]);
  }
  const std::string time = TwoDigits(now.hour) + ":" + TwoDigits(now.minute) +
                           ":" + TwoDigits(now.second);

  std::string line;
  line.push_back(flag);
  line.push_back(' ');
  line.append(date);
  line.push_back(' ');
  line.append(time);
  line.push_back(' ');
  line.append(
      PadString(tag, " ", static_cast<std::int16_t>(kTagWidth), kSideRight));
  line.push_back(' ');
  line.append(text.substr(0, kShortStringCapacity));
  return line;
}

// Bytes read at a time when looking for the Ctrl-Z bytes at the log's end.
constexpr std::size_t kTailBlockSize = 4096;

}  // namespace

EntryOutcome AppendEntryTo(Host& host, AppendFile& log, char flag,
                           std::string_view tag, std::string_view text,
                           bool echo, std::int64_t expected_size) {
  const std::int64_t size = log.Size();
  if (size < 0) {
    return EntryOutcome::kReadFailed;
  }
  if (expected_size >= 0 && size != expected_size) {
    return EntryOutcome::kLogChanged;
  }
  // The Ctrl-Z bytes at the very end of the log, and the byte before them:
  // the entry replaces the marks, and ends an open last line first, so that
  // it stands on a line of its own and the next run recognises it.
  std::int64_t end = size;
  char last = 0;
  std::string chunk;
  while (end > 0) {
    const std::int64_t from = std::max<std::int64_t>(
        0, end - static_cast<std::int64_t>(kTailBlockSize));
    const auto want = static_cast<std::size_t>(end - from);
    if (!log.ReadAt(from, want, &chunk) || chunk.size() != want) {
      return EntryOutcome::kReadFailed;
    }
    std::size_t kept = chunk.size();
    while (kept > 0 && chunk[kept - 1] == kCtrlZByte) {
      --kept;
    }
    end = from + static_cast<std::int64_t>(kept);
    if (kept > 0) {
      last = chunk[kept - 1];
      break;
    }
  }
  const auto marks = static_cast<std::size_t>(size - end);
  const bool needs_line_end = end > 0 && last != '\r' && last != '\n';

  const std::string line = EntryLine(host, flag, tag, text);
  std::string bytes;
  if (needs_line_end) {
    bytes.append("\r\n");
  }
  bytes.append(line);
  bytes.append("\r\n");
  if (marks > 0 && !log.Truncate(end)) {
    return EntryOutcome::kWriteFailed;
  }
  if (!log.Append(bytes)) {
    // A torn entry would glue the tosser's next line onto itself and hide
    // it from every later run: the log goes back to what it was.
    if (log.Truncate(end) && marks > 0) {
      log.Append(std::string(marks, kCtrlZByte));
    }
    return EntryOutcome::kWriteFailed;
  }
  if (echo) {
    host.Write(line + "\n");
  }
  return EntryOutcome::kWritten;
}

bool AppendLogEntry(Host& host, const std::string& log_file_name, char flag,
                    std::string_view tag, std::string_view text, bool echo) {
  if (log_file_name.empty()) {
    const std::string line = EntryLine(host, flag, tag, text);
    host.Write(line + "\n");
    if (echo) {
      host.Write(line + "\n");
    }
    return true;
  }
  const std::unique_ptr<AppendFile> log = host.OpenAppend(log_file_name);
  if (log == nullptr) {
    return false;
  }
  return AppendEntryTo(host, *log, flag, tag, text, echo) ==
         EntryOutcome::kWritten;
}

}  // namespace korvane
