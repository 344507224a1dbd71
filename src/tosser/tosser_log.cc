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
  // The directories of accepted files that no area claims, since the last
  // completion entry: as the first such line wrote each, and as the lookup
  // compares them.
  std::vector<std::string> unclaimed;
  UnclaimedDirectories unclaimed_dirs;
  {
    CacheGuard cache(lookup);
    std::string path;
    std::string area_name;
    std::string unclaimed_dir;
    // A directory no area claims (its id in unclaimed_dirs): kept with the
    // directory text of its first line unless the damaged area file cut the
    // search short (such a search says nothing of the directory).
    const auto note_unclaimed = [&](std::uint32_t dir,
                                    std::string_view directory) {
      if (stream.ErrorState() == 0 && unclaimed_dirs.FirstSinceClear(dir)) {
        unclaimed.emplace_back(directory);
      }
    };
    const auto take = [&](const LogLineDecision& decision,
                          const ThreadAnswer& answer) {
      if (decision.kind == LogLineKind::kCompletionEntry) {
        std::string message = "Encountered Korvane Scan at ";
        message.append(decision.date);
        message.push_back(' ');
        message.append(decision.time);
        message.push_back('\n');
        host.Write(message);
        list.Clear();
        result.accepted_files = 0;
        result.routes.clear();
        unclaimed.clear();
        unclaimed_dirs.Clear();
        return;
      }
      if (decision.kind != LogLineKind::kAcceptedFile) {
        return;
      }
      ++result.accepted_files;
      ++result.logged_files;
      // The file's area: as a reader thread answered it, where one did (as
      // the lookup would have), else as the lookup answers it now.
      std::string_view area;
      std::uint64_t area_hash = 0;
      bool unclaimed_by_all = false;
      std::uint32_t dir = 0;  // when unclaimed: its id in unclaimed_dirs
      if (answer.area != nullptr) {
        area = answer.area->area_name;
        area_hash = answer.area->area_hash;
        unclaimed_by_all = !answer.area->found;
        if (unclaimed_by_all) {
          dir = unclaimed_dirs.Id(answer.area->dir);
        }
      } else {
        path.assign(decision.directory);
        path.push_back(decision.separator);
        path.append(decision.file_name);
        area_name.clear();
        unclaimed_by_all =
            lookup.FindAreaName(path, area_file, &area_name, &unclaimed_dir,
                                &area_hash) == ScanOutcome::kNotFound;
        area = area_name;
        if (unclaimed_by_all) {
          dir = unclaimed_dirs.Id(unclaimed_dir);
        }
      }
      if (unclaimed_by_all) {
        note_unclaimed(dir, decision.directory);
      }
      if (!area.empty()) {
        list.InsertName(area, area_hash);
      }
      // (The threads answer nothing where the routes are kept: each needs
      // its path.)
      if (keep_routes) {
        result.routes.push_back(path + " -> " +
                                (area.empty() ? "no area" : std::string(area)));
      }
    };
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
    const LogScanEnd end = ScanLog(*log, rules, take, options);
    const bool failed = end.failed;
    result.read_cut_short = end.cut_short;
    result.tosser_lines = end.tosser_lines;
    result.scanned_size = end.scanned_size;
    // Where a later look starts again: past an empty line ended by a Ctrl-Z
    // (part of a run of end marks), not past any other line.
    result.resume_offset = end.resume_offset;
    if (failed) {
      result.read_failed = log_file_name;
      return result;
    }
  }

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
