#include "tosser/tosser_log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/line_reader.h"
#include "text/string_util.h"
#include "tosser/htick_log.h"
#include "tosser/log_columns.h"
#include "tosser/parallel_log_scan.h"
#include "tosser/rotated_log.h"
#include "tosser/thread_area_lookup.h"
#include "tosser/unclaimed_directories.h"

namespace korvane {

namespace {

// Closes the lookup's cache when the pass ends, also when a fatal error
// unwinds through it.
class CacheGuard {
 public:
  explicit CacheGuard(AreaLookup& lookup) : lookup_(lookup) {
    lookup_.OpenFindFileCache();
  }
  ~CacheGuard() { lookup_.CloseFindFileCache(); }
  CacheGuard(const CacheGuard&) = delete;
  CacheGuard& operator=(const CacheGuard&) = delete;

 private:
  AreaLookup& lookup_;
};

// Notes the last bytes the scan read of log (up to 256, before its final
// Ctrl-Z bytes, which a tosser may remove before it appends) in *result.
// False when they cannot be read.
bool KeepScannedTail(AppendFile& log, TosserScanResult* result) {
  constexpr std::uint64_t kTailBytes = 256;
  const std::uint64_t end = result->scanned_size;
  const std::uint64_t from = end > kTailBytes ? end - kTailBytes : 0;
  std::string tail;
  if (!log.ReadAt(static_cast<std::int64_t>(from),
                  static_cast<std::size_t>(end - from), &tail)) {
    return false;
  }
  tail.resize(WithoutFinalCtrlZ(tail));
  result->tail_offset = from;
  result->tail = std::move(tail);
  return true;
}

std::string NotFoundMessage(const std::string& name) {
  return "Error: " + name + " not found !\n";
}

// Where a read of what a scan read again keeps the state of the rotated
// copy read first; it must outlive the input.
struct CopyRead {
  std::uint64_t size = 0;
  bool failed = false;
};

// What a scan read, to be read again: the log (the one opened before the
// scan, when given), after the rotated copy that the scan read first.
// nullptr when it cannot be opened.
std::unique_ptr<InputFile> OpenScannedLog(Host& host,
                                          const std::string& log_file_name,
                                          const TosserScanResult& scan,
                                          AppendFile* opened_log,
                                          CopyRead* copy) {
  std::unique_ptr<InputFile> log = opened_log != nullptr
                                       ? opened_log->Reader()
                                       : host.OpenInput(log_file_name);
  if (log != nullptr && !scan.rotated_copy.empty() &&
      !ReadCopyFirst(host, scan.rotated_copy, &log, &copy->size,
                     &copy->failed)) {
    return nullptr;
  }
  return log;
}

// What the pass does with each line the log's reading hands out: a
// completion entry starts the count again; an accepted file is placed in
// its area (as a reader thread answered it, or by the lookup) and the area
// inserted into the list.
class LineTaker {
 public:
  LineTaker(Host& host, AreaLookup& lookup, AreaList& list, AreaFile& area_file,
            TosserScanResult& result)
      : host_(host),
        lookup_(lookup),
        list_(list),
        area_file_(area_file),
        result_(result) {}

  void Take(const LogLineDecision& decision, const ThreadAnswer& answer) {
    if (decision.kind == LogLineKind::kCompletionEntry) {
      TakeEntry(decision);
    } else if (decision.kind == LogLineKind::kAcceptedFile) {
      TakeAcceptedFile(decision, answer);
    }
  }

  // The directories of accepted files that no area claims, since the last
  // completion entry: as the first such line wrote each.
  [[nodiscard]] const std::vector<std::string>& Unclaimed() const {
    return unclaimed_;
  }

 private:
  void TakeEntry(const LogLineDecision& decision) {
    std::string message = "Encountered Korvane Scan at ";
    message.append(decision.date);
    message.push_back(' ');
    message.append(decision.time);
    message.push_back('\n');
    host_.Write(message);
    ++result_.completion_entries;
    list_.Clear();
    result_.accepted_files = 0;
    unclaimed_.clear();
    unclaimed_dirs_.Clear();
  }

  void TakeAcceptedFile(const LogLineDecision& decision,
                        const ThreadAnswer& answer) {
    ++result_.accepted_files;
    ++result_.logged_files;
    // The file's area: as a reader thread answered it, where one did (as
    // the lookup would have), else as the lookup answers it now.
    std::string_view area;
    std::uint64_t area_hash = 0;
    bool unclaimed_by_all = false;
    std::uint32_t dir = 0;  // when unclaimed: its id in unclaimed_dirs_
    if (answer.area != nullptr) {
      area = answer.area->area_name;
      area_hash = answer.area->area_hash;
      unclaimed_by_all = !answer.area->found;
      if (unclaimed_by_all) {
        dir = unclaimed_dirs_.Id(answer.area->dir);
      }
    } else {
      path_.assign(decision.directory);
      path_.push_back(decision.separator);
      path_.append(decision.file_name);
      area_name_.clear();
      unclaimed_by_all =
          lookup_.FindAreaName(path_, area_file_, &area_name_, &unclaimed_dir_,
                               &area_hash) == ScanOutcome::kNotFound;
      area = area_name_;
      if (unclaimed_by_all) {
        dir = unclaimed_dirs_.Id(unclaimed_dir_);
      }
    }
    if (unclaimed_by_all) {
      NoteUnclaimed(dir, decision.directory);
    }
    if (!area.empty()) {
      list_.InsertName(area, area_hash);
    }
  }

  // A directory no area claims (its id in unclaimed_dirs_): kept with the
  // directory text of its first line unless the damaged area file cut the
  // search short (such a search says nothing of the directory).
  void NoteUnclaimed(std::uint32_t dir, std::string_view directory) {
    if (area_file_.Stream().ErrorState() == 0 &&
        unclaimed_dirs_.FirstSinceClear(dir)) {
      unclaimed_.emplace_back(directory);
    }
  }

  Host& host_;
  AreaLookup& lookup_;
  AreaList& list_;
  AreaFile& area_file_;
  TosserScanResult& result_;
  std::vector<std::string> unclaimed_;
  UnclaimedDirectories unclaimed_dirs_;
  std::string path_;
  std::string area_name_;
  std::string unclaimed_dir_;
};

// The files htick received ('1 03:12:40  File "x.zip": size: ...', kept by
// its default LogLevels) since the last completion entry of what the scan
// read: looked at again only when htick logged no moved file at all. -1
// when the log cannot be read again.
int HtickFilesReceived(Host& host, const std::string& log_file_name,
                       const TosserScanResult& scan, AppendFile* opened_log) {
  CopyRead copy;
  std::unique_ptr<InputFile> log =
      OpenScannedLog(host, log_file_name, scan, opened_log, &copy);
  if (log == nullptr) {
    return -1;
  }
  const LogRules rules(kHtickTosserName);
  LineReader reader(*log, rules.line_capacity, LineReader::kDefaultBlockSize,
                    CtrlZ::kEndsLine);
  const std::uint64_t scanned = scan.rotated_copy_size + scan.scanned_size;
  int received = 0;
  std::string_view line;
  while (reader.NextOffset() < scanned && reader.Next(&line)) {
    if (DecideLogLine(line, rules).kind == LogLineKind::kCompletionEntry) {
      received = 0;
    } else if (line.size() > 2 && line[0] != '|' && line[1] == ' ') {
      const std::size_t file = line.find(" File \"", 2);
      if (file != std::string_view::npos &&
          line.find("\": size:", file) != std::string_view::npos) {
        ++received;
      }
    }
  }
  return reader.Failed() ? -1 : received;
}

// The warnings after the pass: the unclaimed directories, a set-up that
// looks wrong (a tosser that wrote no line, or no accepted-file line; an
// htick that received files but logged none as moved), a damaged area
// file. False when the log cannot be read again.
bool WarnAfterThePass(Host& host, const std::vector<std::string>& unclaimed,
                      const LogRules& rules, const AreaFileStream& stream,
                      const std::string& area_file_name,
                      const std::string& log_file_name,
                      const std::string& tosser_name, AppendFile* opened_log,
                      TosserScanResult& result) {
  for (const std::string& dir : unclaimed) {
    host.Write("Warning: no file area for " + dir + "\n");
  }
  // A log rotated since the tosser last wrote holds none of its lines: its
  // newest rotated copy tells whether the set-up is wrong.
  int tosser_lines = result.tosser_lines;
  int logged_files = result.logged_files;
  if (opened_log != nullptr && result.rotated_copy.empty() &&
      (tosser_lines == 0 || logged_files == 0)) {
    const CopyLineCounts copy =
        CountNewestCopyLines(host, log_file_name, *opened_log, rules);
    tosser_lines += copy.tosser_lines;
    logged_files += copy.accepted_files;
  }
  if (tosser_lines == 0) {
    // For htick: not one header line of its own; no htick log.
    host.Write("Warning: tosser " + tosser_name + " wrote no line in " +
               log_file_name + "\n");
    result.setup_wrong = true;
  } else if (!rules.htick && logged_files == 0) {
    // A tosser that words its received files otherwise, or one that has
    // received nothing yet: an entry would hide what it does accept.
    host.Write("Warning: tosser " + tosser_name +
               " logged no ACCEPTING line in " + log_file_name + "\n");
    result.setup_wrong = true;
  } else if (rules.htick && logged_files == 0) {
    // Files htick received that it never logged as moved: its LogLevels
    // leave out M. A quiet run that received nothing says nothing.
    const int received =
        HtickFilesReceived(host, log_file_name, result, opened_log);
    if (received < 0) {
      return false;
    }
    if (received > 0) {
      host.Write(
          "Warning: htick logged no moved files; add M to its LogLevels\n");
      result.htick_moves_not_logged = true;
      result.setup_wrong = true;
    }
  }
  if (stream.ErrorState() != 0) {
    host.Write("Error: " + area_file_name + " is damaged\n");
    result.area_file_damaged = true;
  }
  return true;
}

// The log to scan: the one opened before the scan, when given. nullptr
// when it cannot be opened, with the reason in *result (and said when it
// is missing).
std::unique_ptr<InputFile> OpenLogToScan(Host& host,
                                         const std::string& log_file_name,
                                         AppendFile* opened_log,
                                         TosserScanResult* result) {
  ReadStatus log_status = ReadStatus::kOk;
  std::unique_ptr<InputFile> log =
      opened_log != nullptr ? opened_log->Reader()
                            : host.OpenInput(log_file_name, &log_status);
  if (log == nullptr &&
      (opened_log != nullptr || log_status == ReadStatus::kReadFailed)) {
    result->read_failed = log_file_name;  // there, but shut to this user
  } else if (log == nullptr) {
    host.Write(NotFoundMessage(log_file_name));
    result->log_missing = true;
  }
  return log;
}

// Whether the area file, opened with area_status, can place the accepted
// files; when not, the reason is in *result (and said where it is the
// file's own).
bool AreaFileUsable(Host& host, const AreaFileStream& stream,
                    ReadStatus area_status, const std::string& area_file_name,
                    TosserScanResult* result) {
  if (area_status == ReadStatus::kReadFailed) {
    result->read_failed = area_file_name;
    return false;
  }
  if (stream.ErrorState() != 0) {
    // Without the area file no accepted file can be placed; saying so, and
    // writing no completion entry, keeps those files for the next run.
    host.Write(NotFoundMessage(area_file_name));
    result->area_file_missing = true;
    return false;
  }
  if (AreaFileSignature(stream) == kMessageAreaSignature) {
    // MArea.Dat would read as file areas that are none: every directory
    // would be "no file area", and the files lost to the entry.
    host.Write("Error: " + area_file_name +
               " is a message-area file; /A names the file-area file "
               "(FArea.Dat)\n");
    result->area_file_missing = true;
    return false;
  }
  return true;
}

// One pass over log, with the lookup's cache open: each line it hands out
// taken by a LineTaker into list and *result; the directories no area
// claims in *unclaimed.
LogScanEnd ReadLogOnce(Host& host, AreaLookup& lookup, AreaList& list,
                       AreaFile& area_file, InputFile& log,
                       const LogRules& rules,
                       const LogScanOptions& scan_options,
                       TosserScanResult* result,
                       std::vector<std::string>* unclaimed) {
  LineTaker taker(host, lookup, list, area_file, *result);
  // The reader threads may look up the accepted files themselves.
  LogScanOptions options = scan_options;
  options.lookup_for_threads = [&] {
    ThreadLookupStart start;
    start.index = lookup.IndexForThreads(area_file, &start.current_dir);
    return start;
  };
  const LogScanEnd end = ScanLog(
      log, rules,
      [&](const LogLineDecision& decision, const ThreadAnswer& answer) {
        taker.Take(decision, answer);
      },
      options);
  *unclaimed = taker.Unclaimed();
  return end;
}

// Notes in *result what the pass read (end), in the log's own offsets
// after what the rotated copy read first (when copy_first is given) gave,
// and the last bytes it read of the log. False when the copy or the log
// could not be read, its name then in result->read_failed.
bool NoteWhatWasRead(const LogScanEnd& end, const RotatedCopyFirst* copy_first,
                     const std::string& log_file_name, AppendFile* opened_log,
                     TosserScanResult* result) {
  result->read_cut_short = end.cut_short;
  result->tosser_lines = end.tosser_lines;
  result->scanned_size = end.scanned_size;
  // Where a later look starts again (see LogScanEnd).
  result->resume_offset = end.resume_offset;
  if (copy_first != nullptr) {
    if (copy_first->CopyFailed()) {
      result->read_failed = copy_first->CopyPath();
      return false;
    }
    // The offsets are the log's own, after what the copy gave.
    result->scanned_size = copy_first->InLog(result->scanned_size);
    result->resume_offset = copy_first->InLog(result->resume_offset);
  }
  if (end.failed ||
      (opened_log != nullptr && !KeepScannedTail(*opened_log, result))) {
    result->read_failed = log_file_name;
    return false;
  }
  return true;
}

}  // namespace

TosserScanResult ScanTosserLog(Host& host, AreaLookup& lookup, AreaList& list,
                               const std::string& area_file_name,
                               const std::string& log_file_name,
                               const std::string& tosser_name,
                               const LogScanOptions& scan_options,
                               AppendFile* opened_log) {
  TosserScanResult result;
  std::unique_ptr<InputFile> log =
      OpenLogToScan(host, log_file_name, opened_log, &result);
  if (log == nullptr) {
    return result;
  }
  ReadStatus area_status = ReadStatus::kOk;
  AreaFile area_file(AreaFileStream::Open(host, area_file_name, &area_status));
  const AreaFileStream& stream = area_file.Stream();
  if (!AreaFileUsable(host, stream, area_status, area_file_name, &result)) {
    return result;
  }

  const LogRules rules(tosser_name);
  // A log without a completion entry may have been rotated: files accepted
  // since the last entry then lie in its newest rotated copy, read first.
  std::optional<RotatedCopyFirst> copy_first;
  if (opened_log != nullptr) {
    copy_first.emplace(host, log_file_name, *opened_log, rules,
                       lookup.DebugTrace());
    if (!copy_first->Prepare(&log)) {
      result.read_failed = log_file_name;
      result.read_cut_short = copy_first->CutShort();
      return result;
    }
  }
  std::vector<std::string> unclaimed;
  for (bool read_again = true; read_again;) {
    read_again = false;
    // Open for the pass, closed once what it read is noted.
    CacheGuard cache(lookup);
    const LogScanEnd end =
        ReadLogOnce(host, lookup, list, area_file, *log, rules, scan_options,
                    &result, &unclaimed);
    if (!NoteWhatWasRead(end, copy_first ? &*copy_first : nullptr,
                         log_file_name, opened_log, &result)) {
      return result;
    }
    // A log with no entry at all: what this pass found is found again after
    // the newest rotated copy's files (it printed nothing yet but trace).
    if (copy_first) {
      bool unreadable = false;
      if (copy_first->ReadAgain(result.completion_entries, &log, &unreadable)) {
        list.Clear();
        unclaimed.clear();
        result = TosserScanResult{};
        read_again = true;
      } else if (unreadable) {
        result.read_failed = log_file_name;
        return result;
      }
      result.rotated_copy_compressed = copy_first->Compressed();
      result.rotated_copy = copy_first->CopyRead();
      result.rotated_copy_size = copy_first->CopySize();
    }
  }
  if (!WarnAfterThePass(host, unclaimed, rules, stream, area_file_name,
                        log_file_name, tosser_name, opened_log, result)) {
    result.read_failed = log_file_name;
  }
  return result;
}

bool PrintRoutes(Host& host, const std::string& area_file_name,
                 const std::string& log_file_name,
                 const std::string& tosser_name, const TosserScanResult& scan,
                 AppendFile* opened_log) {
  if (scan.log_missing || scan.area_file_missing || !scan.read_failed.empty()) {
    return true;
  }
  CopyRead copy;
  const std::unique_ptr<InputFile> log =
      OpenScannedLog(host, log_file_name, scan, opened_log, &copy);
  if (log == nullptr) {
    return false;  // it was there for the scan
  }
  const std::uint64_t scanned = scan.rotated_copy_size + scan.scanned_size;
  AreaFile area_file(AreaFileStream::Open(host, area_file_name));
  AreaLookup lookup(host, /*debug_trace=*/false);
  CacheGuard cache(lookup);
  const LogRules rules(tosser_name);
  // Every line is decided as the scan decided it (the scan of a tagged log
  // passes over the lines that DecideLogLine would find none of its own).
  LineReader reader(*log, rules.line_capacity, LineReader::kDefaultBlockSize,
                    CtrlZ::kEndsLine);
  int entries = 0;
  std::string path;
  std::string area_name;
  std::string_view line;
  while (reader.NextOffset() < scanned && reader.Next(&line)) {
    const LogLineDecision decision = DecideLogLine(line, rules);
    if (decision.kind == LogLineKind::kCompletionEntry) {
      ++entries;
      continue;
    }
    if (decision.kind != LogLineKind::kAcceptedFile ||
        entries < scan.completion_entries) {
      continue;
    }
    path.assign(decision.directory);
    path.push_back(decision.separator);
    path.append(decision.file_name);
    area_name.clear();
    lookup.FindAreaName(path, area_file, &area_name);
    host.StopIfAsked();
    host.Write("  " + path + " -> " +
               (area_name.empty() ? "no area" : area_name) + "\n");
  }
  return !reader.Failed();
}

namespace {

// The bytes [from, to) of a log opened for appending, read as a file.
class LogRange final : public InputFile {
 public:
  LogRange(AppendFile& log, std::uint64_t from, std::uint64_t to)
      : log_(log), pos_(from), to_(to) {}

  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(n, to_ - pos_));
    if (failed_ || want == 0) {
      return 0;
    }
    if (!log_.ReadAt(static_cast<std::int64_t>(pos_), want, &chunk_) ||
        chunk_.empty()) {
      // The log ends before the size it just had: it was cut meanwhile.
      failed_ = true;
      return 0;
    }
    std::memcpy(buf, chunk_.data(), chunk_.size());
    pos_ += chunk_.size();
    return chunk_.size();
  }

  [[nodiscard]] bool Failed() const override { return failed_; }

 private:
  AppendFile& log_;
  std::uint64_t pos_;
  std::uint64_t to_;
  std::string chunk_;
  bool failed_ = false;
};

}  // namespace

LogGrowth CheckLogGrowth(AppendFile& log, const TosserScanResult& scan,
                         const std::string& tosser_name) {
  LogGrowth growth;
  const std::int64_t size = log.Size();
  if (size < 0) {
    growth.read_failed = true;
    return growth;
  }
  growth.size = size;
  const auto now = static_cast<std::uint64_t>(size);
  if (now == scan.scanned_size) {
    return growth;
  }
  growth.grew = true;
  // A log that is shorter than the scan found it was cut or replaced: all
  // of it is new.
  const std::uint64_t from = now > scan.scanned_size ? scan.resume_offset : 0;
  LogRange range(log, from, now);
  // The new text is read as the scan read the log, by the scan's one loop
  // over a log's lines: a completion entry starts the count again. It is
  // a few lines as a rule, read by one reader.
  LogScanOptions one_reader;
  one_reader.parallel_from = SIZE_MAX;
  const LogScanEnd end = ScanLog(
      range, LogRules(tosser_name),
      [&growth](const LogLineDecision& decision, const ThreadAnswer&) {
        if (decision.kind == LogLineKind::kAcceptedFile) {
          ++growth.accepted_files;
        } else if (decision.kind == LogLineKind::kCompletionEntry) {
          growth.accepted_files = 0;
        }
      },
      one_reader);
  growth.read_failed = end.failed;
  return growth;
}

}  // namespace korvane
