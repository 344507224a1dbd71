#include "tosser/completion_entry.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// The log's end as the entry sees it.
struct LogEnd {
  std::int64_t size = 0;  // the log's size
  std::int64_t end = 0;   // where its final Ctrl-Z bytes begin
  char last = 0;          // the byte before them (0 when there is none)

  [[nodiscard]] std::size_t Marks() const {
    return static_cast<std::size_t>(size - end);
  }
  // The last line has no line end: the tosser may still be writing it.
  [[nodiscard]] bool Unfinished() const {
    return end > 0 && last != '\r' && last != '\n';
  }
};

// Reads the log's size and the Ctrl-Z bytes at its very end. False when
// that cannot be read.
bool ReadLogEnd(AppendFile& log, LogEnd* out) {
  const std::int64_t size = log.Size();
  if (size < 0) {
    return false;
  }
  std::int64_t end = size;
  char last = 0;
  std::string chunk;
  while (end > 0) {
    const std::int64_t from = std::max<std::int64_t>(
        0, end - static_cast<std::int64_t>(kTailBlockSize));
    const auto want = static_cast<std::size_t>(end - from);
    if (!log.ReadAt(from, want, &chunk) || chunk.size() != want) {
      return false;
    }
    const std::size_t kept = WithoutFinalCtrlZ(chunk);
    end = from + static_cast<std::int64_t>(kept);
    if (kept > 0) {
      last = chunk[kept - 1];
      break;
    }
  }
  *out = {size, end, last};
  return true;
}

// The entry as it reads once blanked out: every byte before its line end a
// blank, so that no reader takes it for an entry.
std::string Blanked(std::string_view bytes) {
  std::string blank(bytes);
  for (char& c : blank) {
    if (c != '\r' && c != '\n') {
      c = ' ';
    }
  }
  return blank;
}

// How far back from a cut log's end the entry is looked for: it landed
// at the end, and only what other programs wrote since stands after it.
constexpr std::int64_t kCutLogSearch = std::int64_t{1} << 20;

// The log is too short to hold the entry's bytes from `from` on: it was
// cut after its end was read.
bool CutBefore(std::int64_t size, std::int64_t from, std::string_view bytes) {
  return size < from + static_cast<std::int64_t>(bytes.size());
}

// Blanks out the entry's bytes (all of them, or the first part of a torn
// write) among the log's bytes from `from` on, the newest such bytes; in a
// log cut shorter than that, among its last bytes, where the append put
// them. False when they cannot be found or written; true when nothing of
// them is there to find in a cut log (a later cut took them too).
bool BlankOut(AppendFile& log, std::int64_t from, std::string_view bytes) {
  const std::int64_t size = log.Size();
  if (size < 0) {
    return false;
  }
  const bool cut = CutBefore(size, from, bytes);
  if (cut) {
    from = std::max<std::int64_t>(0, size - kCutLogSearch);
  }
  std::string after;
  if (!log.ReadAt(from, static_cast<std::size_t>(size - from), &after)) {
    return false;
  }
  std::size_t at = after.rfind(bytes);
  std::size_t length = bytes.size();
  if (at == std::string::npos) {
    // A torn write: its first part, up to where another program's bytes
    // came in, stands from the marker, date, time and tag on.
    const std::string_view head = bytes.substr(0, kTextColumn);
    at = after.rfind(head);
    if (at == std::string::npos) {
      return cut;
    }
    length = head.size();
    while (at + length < after.size() && length < bytes.size() &&
           after[at + length] == bytes[length]) {
      ++length;
    }
  }
  return log.WriteAt(from + static_cast<std::int64_t>(at),
                     Blanked(bytes.substr(0, length)));
}

// Takes back an entry whose append (at end.size) failed or did not last:
// the log is cut back to what it was, unless another program wrote after
// the entry's bytes, which then are blanked out in place; the marks the
// entry overwrote are restored.
void TakeBack(AppendFile& log, const LogEnd& end, std::string_view bytes,
              bool marks_overwritten) {
  const std::int64_t size = log.Size();
  std::string written;
  if (size >= end.size &&
      log.ReadAt(end.size, static_cast<std::size_t>(size - end.size),
                 &written) &&
      bytes.starts_with(written)) {
    log.Truncate(end.size);
  } else {
    BlankOut(log, end.size, bytes);
  }
  if (!marks_overwritten) {
    return;
  }
  // The line feeds go back to marks only where they still stand: a log
  // cut meanwhile holds other bytes there.
  std::string there;
  if (log.ReadAt(end.end, end.Marks(), &there) &&
      there == std::string(end.Marks(), '\n')) {
    log.WriteAt(end.end, std::string(end.Marks(), kCtrlZByte));
  }
}

}  // namespace

EntryOutcome AppendEntryTo(Host& host, AppendFile& log, char flag,
                           std::string_view tag, std::string_view text,
                           bool echo, std::int64_t expected_size) {
  LogEnd end;
  if (!ReadLogEnd(log, &end)) {
    return EntryOutcome::kReadFailed;
  }
  if (expected_size >= 0 && end.size != expected_size) {
    return EntryOutcome::kLogChanged;
  }
  // An entry after a line without its line end would split it, and the
  // tosser's file on it would never be found.
  if (end.Unfinished()) {
    return EntryOutcome::kUnfinishedLine;
  }
  const std::string line = EntryLine(host, flag, tag, text);
  const std::string bytes = line + "\r\n";
  if (!log.Append(bytes)) {
    // A torn entry would glue the tosser's next line onto itself and hide
    // it from every later run.
    TakeBack(log, end, bytes, false);
    return EntryOutcome::kWriteFailed;
  }
  // The entry must stand where the log ended: bytes that another program
  // wrote in between would stand before it, and it would hide them.
  std::string landed;
  if (!log.ReadAt(end.size, bytes.size(), &landed)) {
    TakeBack(log, end, bytes, false);
    return EntryOutcome::kReadFailed;
  }
  if (landed != bytes) {
    const bool cut = CutBefore(log.Size(), end.size, bytes);
    if (!BlankOut(log, end.size, bytes) || !log.Sync() || !log.Close()) {
      return EntryOutcome::kWriteFailed;
    }
    return cut ? EntryOutcome::kLogCut : EntryOutcome::kOvertaken;
  }
  // The final marks, now before the entry, become line feeds, which
  // readers that stop at a Ctrl-Z read past. Cutting them off could cut off
  // what a tosser wrote after them; and they are overwritten only once the
  // entry stands right after them, so that no byte a tosser wrote in their
  // place meanwhile is overwritten.
  const bool marks = end.Marks() > 0;
  if (marks && !log.WriteAt(end.end, std::string(end.Marks(), '\n'))) {
    TakeBack(log, end, bytes, true);
    return EntryOutcome::kWriteFailed;
  }
  // Only an entry on the disk marks the files before it done.
  if (!log.Sync() || !log.Close()) {
    TakeBack(log, end, bytes, marks);
    return EntryOutcome::kWriteFailed;
  }
  if (echo) {
    host.Write(line + "\n");
  }
  return EntryOutcome::kWritten;
}

namespace {

// Where the log stands against what the scan read of it.
enum class ScannedLog { kSame, kRotatedOrCut, kReadFailed };

// Whether log, opened before the scan, is still the file that log_name
// names, and still holds the bytes the scan last read there (a log cut and
// grown again past them holds other bytes).
ScannedLog CheckScannedLog(Host& host, AppendFile& log,
                           const std::string& log_name,
                           const TosserScanResult& scan) {
  const std::optional<FileId> opened = log.Identity();
  const std::optional<FileId> named = host.FileIdentity(log_name);
  if (opened && named != opened) {
    return ScannedLog::kRotatedOrCut;
  }
  const std::int64_t size = log.Size();
  if (size < 0) {
    return ScannedLog::kReadFailed;
  }
  if (static_cast<std::uint64_t>(size) < scan.scanned_size) {
    return ScannedLog::kRotatedOrCut;
  }
  std::string now;
  if (!log.ReadAt(static_cast<std::int64_t>(scan.tail_offset), scan.tail.size(),
                  &now)) {
    return ScannedLog::kReadFailed;
  }
  return now == scan.tail ? ScannedLog::kSame : ScannedLog::kRotatedOrCut;
}

// Waits, up to the host's LineEndWait, for the log's last line to get its
// line end. Sets *unfinished when it does not; false on a read failure.
bool WaitForLineEnd(Host& host, AppendFile& log, bool* unfinished) {
  constexpr std::chrono::milliseconds kStep{50};
  std::chrono::milliseconds waited{0};
  for (;;) {
    LogEnd end;
    if (!ReadLogEnd(log, &end)) {
      return false;
    }
    *unfinished = end.Unfinished();
    if (!*unfinished || waited >= host.LineEndWait()) {
      return true;
    }
    const std::chrono::milliseconds pause =
        std::min(kStep, host.LineEndWait() - waited);
    host.Pause(pause);
    waited += pause;
  }
}

}  // namespace

namespace {

EntryStep AppendCompletionEntry(Host& host, AppendFile& log,
                                const std::string& log_name,
                                const TosserScanResult& scan,
                                const std::string& tosser_name,
                                std::string_view text) {
  // The entry goes in only while the log still has the size the growth
  // check read up to; a log that grows meanwhile is looked at again, a few
  // times at most.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    switch (CheckScannedLog(host, log, log_name, scan)) {
      case ScannedLog::kSame:
        break;
      case ScannedLog::kRotatedOrCut:
        return EntryStep::kRotatedOrCut;
      case ScannedLog::kReadFailed:
        return EntryStep::kReadFailed;
    }
    bool unfinished = false;
    if (!WaitForLineEnd(host, log, &unfinished)) {
      return EntryStep::kReadFailed;
    }
    if (unfinished) {
      return EntryStep::kUnfinishedLine;
    }
    // Files the tosser accepted while the rebuilds ran were seen by none of
    // them; an entry after them would hide them for good.
    const LogGrowth growth = CheckLogGrowth(log, scan, tosser_name);
    if (growth.read_failed) {
      return EntryStep::kReadFailed;
    }
    if (growth.accepted_files > 0 || attempt > kAttempts) {
      return EntryStep::kGrew;
    }
    switch (AppendEntryTo(host, log, ':', "KVR", text, false, growth.size)) {
      case EntryOutcome::kWritten:
        return EntryStep::kWritten;
      case EntryOutcome::kReadFailed:
        return EntryStep::kReadFailed;
      case EntryOutcome::kWriteFailed:
        return EntryStep::kWriteFailed;
      case EntryOutcome::kOvertaken:
        return EntryStep::kGrew;
      case EntryOutcome::kLogCut:
        return EntryStep::kRotatedOrCut;
      case EntryOutcome::kLogChanged:
      case EntryOutcome::kUnfinishedLine:
        break;  // it grew since the check: looked at again
    }
  }
}

}  // namespace

EntryStep WriteCompletionEntry(Host& host, AppendFile& log,
                               const std::string& log_name,
                               const TosserScanResult& scan,
                               const std::string& tosser_name,
                               std::string_view text) {
  const EntryStep step =
      AppendCompletionEntry(host, log, log_name, scan, tosser_name, text);
  // A read that came up short, or an entry that could not be taken back
  // where it should have stood, may be a log cut at that moment: that is
  // told as the cut it is, not as a failure of the disk.
  if ((step == EntryStep::kReadFailed || step == EntryStep::kWriteFailed) &&
      CheckScannedLog(host, log, log_name, scan) ==
          ScannedLog::kRotatedOrCut) {
    return EntryStep::kRotatedOrCut;
  }
  return step;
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
