#include "tosser/tosser_log.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "text/tagged_line_reader.h"
#include "text/string_util.h"

namespace korvane {

namespace {

// Column layout of a log line (0-based offsets).
constexpr std::size_t kDateColumn = 2;
constexpr std::size_t kDateWidth = 6;
constexpr std::size_t kTimeColumn = 9;
constexpr std::size_t kTimeWidth = 8;
constexpr std::size_t kTagColumn = 18;
constexpr std::size_t kTagWidth = 4;
constexpr std::size_t kTextColumn = 23;

// Capacities while scanning. A log line is kept to 255 characters; the
// directory may be a long host path, so it keeps 255 as well.
constexpr std::size_t kLineCapacity = 255;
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

// The end-of-file mark of DOS text files, and how far back from a log's end
// AppendLogEntry looks for one.
constexpr char kCtrlZ = 26;
constexpr std::size_t kCtrlZWindow = 128;

constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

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

TosserScanResult ScanTosserLog(Host& host, AreaLookup& lookup, AreaList& list,
                               const std::string& area_file_name,
                               const std::string& log_file_name,
                               const std::string& tosser_name) {
  TosserScanResult result;
  std::unique_ptr<InputFile> log = host.OpenInput(log_file_name);
  if (log == nullptr) {
    host.Write(NotFoundMessage(log_file_name));
    return result;
  }
  AreaFileStream stream = AreaFileStream::Open(host, area_file_name);
  if (stream.ErrorState() != 0) {
    // Without the area file no accepted file can be placed; saying so, and
    // writing no completion entry, keeps those files for the next run.
    host.Write(NotFoundMessage(area_file_name));
    result.area_file_missing = true;
    return result;
  }

  // The tosser's tag as it stands in the four tag columns: a shorter name is
  // filled with blanks (a three-letter tag is written with one blank after
  // it); a longer one can never match.
  const bool name_can_match = tosser_name.size() <= kTagWidth;
  std::array<char, kTagWidth> wanted_tag;
  wanted_tag.fill(' ');
  if (name_can_match) {
    tosser_name.copy(wanted_tag.data(), tosser_name.size());
  }

  {
    CacheGuard cache(lookup);
    // Only the lines whose first two tag columns hold the tosser's tag or
    // Korvane's own are handed out; every other line is passed over
    // unread.
    TaggedLineReader reader(
        *log, kLineCapacity, kTagColumn,
        BytePairs{name_can_match ? std::array{wanted_tag[0], wanted_tag[1]}
                                 : std::array{kOwnTag[0], kOwnTag[1]},
                  {kOwnTag[0], kOwnTag[1]}});
    std::string path;
    std::string area_name;
    std::string_view line;
    while (reader.Next(&line)) {
      // Most lines belong to other writers or to other events: they are
      // told apart by the four tag columns alone, with fixed-size compares,
      // before anything else is looked at. Korvane's own tag is "KVR" and a
      // blank, or "KVR" where the line ends.
      if (line.size() < kTagColumn + kOwnTag.size()) {
        continue;
      }
      const char* tag = line.data() + kTagColumn;
      const bool full_tag = line.size() >= kTagColumn + kTagWidth;
      const bool own_entry =
          std::memcmp(tag, kOwnTag.data(), kOwnTag.size()) == 0 &&
          (!full_tag || tag[kOwnTag.size()] == ' ');
      const bool candidate =
          !own_entry && full_tag && name_can_match &&
          std::memcmp(tag, wanted_tag.data(), kTagWidth) == 0 && line[0] != '|';
      if (!own_entry && !candidate) {
        continue;
      }
      const TosserLogLine fields = SplitLogLine(line);
      if (own_entry) {
        std::string message = "Encountered Korvane Scan at ";
        message.append(fields.date);
        message.push_back(' ');
        message.append(fields.time);
        message.push_back('\n');
        host.Write(message);
        list.Clear();
        continue;
      }
      if (!StartsWithAccepting(fields.text)) {
        continue;
      }
      path.assign(AcceptedDirectory(fields.text));
      path.push_back('\\');
      path.append(AcceptedFileName(fields.text));
      area_name.clear();
      std::uint64_t area_hash = 0;
      lookup.FindAreaName(path, stream, &area_name, &area_hash);
      if (!area_name.empty()) {
        list.InsertName(area_name, area_hash);
      }
    }
  }

  if (stream.ErrorState() != 0) {
    host.Write("Error: " + area_file_name + " is damaged\n");
    result.area_file_damaged = true;
  }
  return result;
}

std::string TwoDigits(int value) {
  std::string digits = std::to_string(value);
  if (digits.size() == 1) {
    digits.insert(digits.begin(), '0');
  }
  return digits;
}

bool AppendLogEntry(Host& host, const std::string& log_file_name, char flag,
                    std::string_view tag, std::string_view text, bool echo) {
  std::unique_ptr<AppendFile> log;
  // Whether the entry must first end the log's unterminated last line.
  bool needs_line_end = false;
  if (!log_file_name.empty()) {
    log = host.OpenAppend(log_file_name);
    if (log == nullptr) {
      return false;
    }
    const std::int64_t size = log->Size();
    if (size > 0) {
      const std::int64_t tail_start =
          size > static_cast<std::int64_t>(kCtrlZWindow)
              ? size - static_cast<std::int64_t>(kCtrlZWindow)
              : 0;
      std::string tail;
      if (log->ReadAt(tail_start, static_cast<std::size_t>(size - tail_start),
                      &tail)) {
        std::int64_t end = tail_start + static_cast<std::int64_t>(tail.size());
        const std::size_t mark = tail.find(kCtrlZ);
        if (mark != std::string::npos) {
          end = tail_start + static_cast<std::int64_t>(mark);
          log->Truncate(end);
        }
        // The byte before the new entry decides whether the last line
        // still needs its line end; without one the entry would run on in
        // that line and never be recognised.
        char last = 0;
        if (end > tail_start) {
          last = tail[static_cast<std::size_t>(end - tail_start - 1)];
        } else if (end > 0) {
          std::string before;
          if (log->ReadAt(end - 1, 1, &before) && before.size() == 1) {
            last = before[0];
          }
        }
        needs_line_end = end > 0 && last != '\r' && last != '\n';
      }
    }
  }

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
  line.append(tag.substr(0, kTagWidth));
  line.append(kTagWidth - std::min(tag.size(), kTagWidth), ' ');
  line.push_back(' ');
  line.append(text.substr(0, kShortStringCapacity));

  if (log != nullptr) {
    std::string bytes;
    if (needs_line_end) {
      bytes.append("\r\n");
    }
    bytes.append(line);
    bytes.append("\r\n");
    log->Append(bytes);
    log.reset();
  } else {
    host.Write(line + "\n");
  }
  if (echo) {
    host.Write(line + "\n");
  }
  return true;
}

}  // namespace korvane
