#include "tosser/tosser_log.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "text/line_reader.h"
#include "text/tagged_line_reader.h"
#include "text/string_util.h"
#include "tosser/htick_log.h"
#include "tosser/log_columns.h"
#include "tosser/parallel_log_scan.h"

namespace korvane {

namespace {

// Capacities while scanning. A log line is kept to 255 characters; the
// directory may be a long host path, so it keeps 255 as well.
constexpr std::size_t kLineCapacity = 255;
// An htick line names two full paths, the source and the destination; it
// keeps enough for both at their own capacity.
constexpr std::size_t kHtickLineCapacity = 1024;
constexpr std::size_t kFileNameCapacity = 20;
constexpr std::size_t kDirectoryCapacity = 255;

// The text of an accepted-file line begins with this word and a blank.
constexpr std::string_view kAccepting = "ACCEPTING ";
// The file name is looked for from the blank after ACCEPTING; the directory
// search stops at the column after it.
constexpr std::size_t kFileNameStart = 9;
constexpr std::size_t kDirectoryStart = 10;

// Korvane's own tag in its completion entries.
constexpr std::string_view kOwnTag = "KVR";

// line[pos, pos + width) as far as the line reaches.
std::string_view Field(std::string_view line, std::size_t pos,
                       std::size_t width) {
  if (pos >= line.size()) {
    return {};
  }
  return line.substr(pos, width);
}

std::string_view TrimBlanks(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && s[begin] == ' ') {
    ++begin;
  }
  while (end > begin && s[end - 1] == ' ') {
    --end;
  }
  return s.substr(begin, end - begin);
}

// True when text begins with "ACCEPTING " in any letter case.
bool StartsWithAccepting(std::string_view text) {
  if (text.size() < kAccepting.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kAccepting.size(); ++i) {
    if (UpperChar(text[i]) != kAccepting[i]) {
      return false;
    }
  }
  return true;
}

// The file name of an accepted-file text: the word after ACCEPTING, cut to
// its capacity.
std::string_view AcceptedFileName(std::string_view text) {
  std::size_t begin = kFileNameStart;
  while (begin < text.size() && text[begin] == ' ') {
    ++begin;
  }
  std::size_t end = begin;
  while (end < text.size() && text[end] != ' ') {
    ++end;
  }
  return text.substr(begin, end - begin).substr(0, kFileNameCapacity);
}

// The target directory of an accepted-file text: its last word, but never
// reaching left of the column after ACCEPTING; cut to its capacity and
// without one trailing separator.
std::string_view AcceptedDirectory(std::string_view text) {
  std::size_t begin = kDirectoryStart;
  for (std::size_t i = text.size(); i > kDirectoryStart; --i) {
    if (text[i - 1] == ' ') {
      begin = i;
      break;
    }
  }
  std::string_view dir = Field(text, begin, kDirectoryCapacity);
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) {
    dir.remove_suffix(1);
  }
  return dir;
}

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

// A line of htick's log other than Korvane's own entries: every line of
// htick's form is htick's, and the files it moved or put are accepted.
LogLineDecision DecideHtickLine(std::string_view line) {
  LogLineDecision decision;
  const HtickLine h = ReadHtickLine(line);
  decision.tosser_line = h.kind != HtickLineKind::kOther;
  if (h.kind == HtickLineKind::kAcceptedFile) {
    decision.kind = LogLineKind::kAcceptedFile;
    decision.file_name = h.file_name;
    decision.directory = h.directory.substr(0, kDirectoryCapacity);
    decision.separator = h.dest[h.directory.size()];
  }
  return decision;
}

}  // namespace

TosserLogLine SplitLogLine(std::string_view line) {
  TosserLogLine fields;
  if (line.empty()) {
    return fields;
  }
  fields.empty = false;
  fields.flag = line[0];
  fields.date = Field(line, kDateColumn, kDateWidth);
  fields.time = Field(line, kTimeColumn, kTimeWidth);
  fields.tag = Field(line, kTagColumn, kTagWidth);
  if (line.size() > kTextColumn) {
    fields.text = TrimBlanks(line.substr(kTextColumn));
  }
  return fields;
}

LogRules::LogRules(std::string_view tosser_name)
    : name_can_match(tosser_name.size() <= kTagWidth),
      htick(IsHtickTosserName(tosser_name)),
      line_capacity(htick ? kHtickLineCapacity : kLineCapacity) {
  tag.fill(' ');
  if (name_can_match) {
    tosser_name.copy(tag.data(), tosser_name.size());
  }
}

LogLineDecision DecideLogLine(std::string_view line, const LogRules& rules) {
  LogLineDecision decision;
  // Most lines belong to other writers or to other events: they are told
  // apart by the four tag columns alone, with fixed-size compares, before
  // anything else is looked at. Korvane's own tag is "KVR" and a blank, or
  // "KVR" where the line ends, whatever the tosser is called.
  if (line.size() < kTagColumn + kOwnTag.size()) {
    return rules.htick ? DecideHtickLine(line) : decision;
  }
  const char* tag = line.data() + kTagColumn;
  const bool full_tag = line.size() >= kTagColumn + kTagWidth;
  if (std::memcmp(tag, kOwnTag.data(), kOwnTag.size()) == 0 &&
      (!full_tag || tag[kOwnTag.size()] == ' ')) {
    const TosserLogLine fields = SplitLogLine(line);
    decision.kind = LogLineKind::kCompletionEntry;
    decision.date = fields.date;
    decision.time = fields.time;
    return decision;
  }
  if (rules.htick) {
    return DecideHtickLine(line);
  }
  decision.tosser_line = full_tag && rules.name_can_match &&
                         std::memcmp(tag, rules.tag.data(), kTagWidth) == 0;
  if (!decision.tosser_line || line[0] == '|') {
    return decision;
  }
  const TosserLogLine fields = SplitLogLine(line);
  if (!StartsWithAccepting(fields.text)) {
    return decision;
  }
  decision.kind = LogLineKind::kAcceptedFile;
  decision.file_name = AcceptedFileName(fields.text);
  decision.directory = AcceptedDirectory(fields.text);
  return decision;
}

TosserScanResult ScanTosserLog(Host& host, AreaLookup& lookup, AreaList& list,
                               const std::string& area_file_name,
                               const std::string& log_file_name,
                               const std::string& tosser_name,
                               bool keep_routes) {
  TosserScanResult result;
  std::unique_ptr<InputFile> log = host.OpenInput(log_file_name);
  if (log == nullptr) {
    host.Write(NotFoundMessage(log_file_name));
    result.log_missing = true;
    return result;
  }
  ReadStatus area_status = ReadStatus::kOk;
  AreaFileStream stream = AreaFileStream::Open(host, area_file_name, &area_status);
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
  std::unordered_set<std::string> unclaimed_seen;
  {
    CacheGuard cache(lookup);
    std::string path;
    std::string area_name;
    std::string unclaimed_dir;
    const auto take = [&](const LogLineDecision& decision) {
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
        unclaimed_seen.clear();
      } else if (decision.kind == LogLineKind::kAcceptedFile) {
        ++result.accepted_files;
        ++result.logged_files;
        path.assign(decision.directory);
        path.push_back(decision.separator);
        path.append(decision.file_name);
        area_name.clear();
        // A search that the damaged area file cut short says nothing of the
        // directory: only one that read the file through may warn of it.
        std::uint64_t area_hash = 0;
        if (lookup.FindAreaName(path, stream, &area_name, &unclaimed_dir,
                                &area_hash) == ScanOutcome::NotFound &&
            stream.ErrorState() == 0 &&
            unclaimed_seen.insert(unclaimed_dir).second) {
          unclaimed.emplace_back(decision.directory);
        }
        if (!area_name.empty()) {
          list.InsertName(area_name, area_hash);
        }
        if (keep_routes) {
          result.routes.push_back(path + " -> " +
                                  (area_name.empty() ? "no area" : area_name));
        }
      }
    };
    bool failed = false;
    if (rules.htick) {
      // htick's lines carry no tag columns: every line is read.
      LineReader reader(*log, rules.line_capacity,
                        LineReader::kDefaultBlockSize, CtrlZ::kEndsLine);
      std::string_view line;
      while (reader.Next(&line)) {
        // Where a later look starts again: past an empty line ended by a
        // Ctrl-Z (part of a run of end marks), not past any other line.
        if (reader.LastLineEnd() == LineEnd::kNewline) {
          result.resume_offset = reader.NextOffset();
        } else if (!line.empty()) {
          result.resume_offset = reader.LineStartOffset();
        }
        const LogLineDecision decision = DecideLogLine(line, rules);
        if (decision.tosser_line) {
          ++result.tosser_lines;
        }
        take(decision);
      }
      failed = reader.Failed();
      result.scanned_size = reader.NextOffset();
    } else {
      // Only the lines whose first two tag columns hold the tosser's tag or
      // Korvane's own are handed out; every other line is passed over
      // unread, as DecideLogLine would find it to be none of the scan's.
      const LogScanEnd end = ScanTaggedLog(
          *log, rules,
          BytePairs{rules.name_can_match
                        ? std::array{rules.tag[0], rules.tag[1]}
                        : std::array{kOwnTag[0], kOwnTag[1]},
                    {kOwnTag[0], kOwnTag[1]}},
          take);
      failed = end.failed;
      result.tosser_lines = end.tosser_lines;
      result.scanned_size = end.scanned_size;
      // Where a later look starts again, as above.
      result.resume_offset = end.resume_offset;
    }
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
