#include "tosser/tosser_log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_reader.h"
#include "text/string_util.h"
#include "tosser/log_columns.h"
#include "tosser/parallel_log_scan.h"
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

std::string NotFoundMessage(const std::string& name) {
  return "Error: " + name + " not found !\n";
}

// What the pass does with each line the log's reading hands out: a
// completion entry starts the count again; an accepted file is placed in
// its area (as a reader thread answered it, or by the lookup) and the area
// inserted into the list.
class LineTaker {
 public:
  LineTaker(Host& host, AreaLookup& lookup, AreaList& list, AreaFile& area_file,
            bool keep_routes, TosserScanResult& result)
      : host_(host),
        lookup_(lookup),
        list_(list),
        area_file_(area_file),
        keep_routes_(keep_routes),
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
    list_.Clear();
    result_.accepted_files = 0;
    result_.routes.clear();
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
    // (The threads answer nothing where the routes are kept: each needs
    // its path.)
    if (keep_routes_) {
      result_.routes.push_back(path_ + " -> " +
                               (area.empty() ? "no area" : std::string(area)));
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
  bool keep_routes_;
  TosserScanResult& result_;
  std::vector<std::string> unclaimed_;
  UnclaimedDirectories unclaimed_dirs_;
  std::string path_;
  std::string area_name_;
  std::string unclaimed_dir_;
};

// The warnings after the pass: the unclaimed directories, a tosser that
// wrote no line, an htick that logged no moved file, a damaged area file.
void WarnAfterThePass(Host& host, const std::vector<std::string>& unclaimed,
                      const LogRules& rules, const AreaFileStream& stream,
                      const std::string& area_file_name,
                      const std::string& log_file_name,
                      const std::string& tosser_name,
                      TosserScanResult& result) {
  for (const std::string& dir : unclaimed) {
    host.Write("Warning: no file area for " + dir + "\n");
  }
  if (result.tosser_lines == 0) {
    host.Write("Warning: tosser " + tosser_name + " wrote no line in " +
               log_file_name + "\n");
  }
  if (rules.htick && result.tosser_lines > 0 && result.logged_files == 0) {
    host.Write(
        "Warning: htick logged no moved files; add M to its LogLevels\n");
    result.htick_moves_not_logged = true;
  }
  if (stream.ErrorState() != 0) {
    host.Write("Error: " + area_file_name + " is damaged\n");
    result.area_file_damaged = true;
  }
}

}  // namespace

TosserScanResult ScanTosserLog(Host& host, AreaLookup& lookup, AreaList& list,
                               const std::string& area_file_name,
                               const std::string& log_file_name,
                               const std::string& tosser_name, bool keep_routes,
                               const LogScanOptions& scan_options) {
  TosserScanResult result;
  std::unique_ptr<InputFile> log = host.OpenInput(log_file_name);
  if (log == nullptr) {
    host.Write(NotFoundMessage(log_file_name));
    result.log_missing = true;
    return result;
  }
  ReadStatus area_status = ReadStatus::kOk;
  AreaFile area_file(AreaFileStream::Open(host, area_file_name, &area_status));
  const AreaFileStream& stream = area_file.Stream();
  if (area_status == ReadStatus::kReadFailed) {
    result.read_failed = area_file_name;
    return result;
  }
  if (stream.ErrorState() != 0) {
    // Without the area file no accepted file can be placed; saying so, and
    // writing no completion entry, keeps those files for the next run.
    host.Write(NotFoundMessage(area_file_name));
    result.area_file_missing = true;
    return result;
  }

  const LogRules rules(tosser_name);
  std::vector<std::string> unclaimed;
  {
    CacheGuard cache(lookup);
    LineTaker taker(host, lookup, list, area_file, keep_routes, result);
    // The reader threads may look up the accepted files themselves, but
    // not where the routes are kept (they need each path).
    LogScanOptions options = scan_options;
    if (!keep_routes) {
      options.lookup_for_threads = [&] {
        ThreadLookupStart start;
        start.index = lookup.IndexForThreads(area_file, &start.current_dir);
        return start;
      };
    }
    const LogScanEnd end = ScanLog(
        *log, rules,
        [&](const LogLineDecision& decision, const ThreadAnswer& answer) {
          taker.Take(decision, answer);
        },
        options);
    result.read_cut_short = end.cut_short;
    result.tosser_lines = end.tosser_lines;
    result.scanned_size = end.scanned_size;
    // Where a later look starts again: past an empty line ended by a Ctrl-Z
    // (part of a run of end marks), not past any other line.
    result.resume_offset = end.resume_offset;
    if (end.failed) {
      result.read_failed = log_file_name;
      return result;
    }
    unclaimed = taker.Unclaimed();
  }
  WarnAfterThePass(host, unclaimed, rules, stream, area_file_name,
                   log_file_name, tosser_name, result);
  return result;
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

// Bytes read at a time when looking at the log's new text.
constexpr std::size_t kGrowthBlockSize = std::size_t{64} * 1024;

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
  const LogRules rules(tosser_name);
  LineReader reader(range, rules.line_capacity, kGrowthBlockSize,
                    CtrlZ::kEndsLine);
  std::string_view line;
  while (reader.Next(&line)) {
    const LogLineDecision decision = DecideLogLine(line, rules);
    if (decision.kind == LogLineKind::kAcceptedFile) {
      ++growth.accepted_files;
    } else if (decision.kind == LogLineKind::kCompletionEntry) {
      growth.accepted_files = 0;
    }
  }
  growth.read_failed = reader.Failed();
  return growth;
}

}  // namespace korvane
