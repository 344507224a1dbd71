// Fuzzes the tosser log: the line splitter, htick's line reader, the scan
// over a log and an area file (a name of HTICK reads htick's form), the
// pass over a log read in ranges on several threads in tiny chunks against the
// pass of one reader, htick's reader against a reading of every line, the
// look at what was added to it during the run, and
// the completion entry appended afterwards (also on a full disk).
//
// Input layout: byte 0 gives the length (0 to 7) of the tosser name that
// follows; the next two bytes (little-endian) the length of the area file
// that follows them; the rest is the log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areafile/area_lookup.h"
#include "arealist/area_list.h"
#include "os/fake_host.h"
#include "text/line_reader.h"
#include "tosser/completion_entry.h"
#include "tosser/htick_log.h"
#include "tosser/log_chunk.h"
#include "tosser/parallel_log_scan.h"
#include "tosser/tosser_log.h"

namespace {

void Check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

// The splitter's fields lie inside the line, in their columns, and the text
// is trimmed.
void CheckSplit(std::string_view line) {
  const korvane::TosserLogLine l = korvane::SplitLogLine(line);
  Check(l.empty == line.empty());
  if (line.empty()) {
    return;
  }
  const char* begin = line.data();
  const char* end = line.data() + line.size();
  for (std::string_view f : {l.date, l.time, l.tag, l.text}) {
    Check(f.empty() || (f.data() >= begin && f.data() + f.size() <= end));
  }
  Check(l.flag == line[0]);
  Check(l.date.size() <= 6 && l.time.size() <= 8 && l.tag.size() <= 4);
  Check(l.text.empty() || (l.text.front() != ' ' && l.text.back() != ' '));
}

// An accepted file of htick's log lies inside the line: DEST is its
// directory, one separator and its file name, without blanks at its end,
// and the file name holds no separator.
void CheckHtick(std::string_view line) {
  const korvane::HtickLine h = korvane::ReadHtickLine(line);
  if (h.kind != korvane::HtickLineKind::kAcceptedFile) {
    Check(h.dest.empty() && h.directory.empty() && h.file_name.empty());
    return;
  }
  Check(line.size() >= 2 && line[0] != '|' && line[1] == ' ');
  Check(h.dest.data() >= line.data() &&
        h.dest.data() + h.dest.size() <= line.data() + line.size());
  Check(!h.dest.empty() && h.dest.back() != ' ');
  Check(h.directory.data() == h.dest.data());
  Check(h.directory.size() + 1 + h.file_name.size() == h.dest.size());
  const char sep = h.dest[h.directory.size()];
  Check(sep == '/' || sep == '\\');
  Check(h.file_name.find_first_of("/\\") == std::string_view::npos);
}

// The first bytes of a log, read in ranges from several threads; the rest
// is read after them, as if added after the log's size was taken.
class RangedLog final : public korvane::InputFile {
 public:
  RangedLog(const std::string& log, std::size_t ranged)
      : ranged_(log.substr(0, ranged)), rest_(log.substr(ranged), 7) {}
  std::size_t Read(char* buf, std::size_t n) override {
    return rest_.Read(buf, n);
  }
  std::size_t RangeSize() override { return ranged_.size(); }
  korvane::RangeRead ReadRange(std::size_t begin, std::size_t end,
                               char* out) override {
    Check(begin <= end && end <= ranged_.size());
    ranged_.copy(out, end - begin, begin);
    return korvane::RangeRead::kRead;
  }

 private:
  std::string ranged_;
  korvane::ChunkedInputFile rest_;
};

struct TaggedPass {
  std::vector<std::string> taken;
  korvane::LogScanEnd end;
};

TaggedPass PassOver(const std::string& log, std::size_t ranged,
                    const std::string& tosser,
                    const korvane::LogScanOptions& options) {
  RangedLog in(log, ranged);
  const korvane::LogRules rules(tosser);
  TaggedPass pass;
  pass.end = korvane::ScanLog(
      in, rules,
      [&](const korvane::LogLineDecision& d, const korvane::ThreadAnswer& a) {
        Check(a.area == nullptr);  // no lookup for the threads
        std::string s(1, static_cast<char>('0' + static_cast<int>(d.kind)));
        s.append(d.date).append("|").append(d.time).append("|");
        s.append(d.directory).append("|").append(d.file_name);
        pass.taken.push_back(std::move(s));
      },
      options);
  return pass;
}

// The pass in chunks of a few bytes each, a few cut ahead, on a few threads,
// hands out what one reader does, and ends where it does.
void CheckParallelPass(const std::string& log, const std::string& tosser,
                       std::size_t hash) {
  const std::size_t ranged = (hash >> 8) % (log.size() + 1);
  korvane::LogScanOptions serial;
  serial.parallel_from = static_cast<std::size_t>(-1);
  korvane::LogScanOptions parallel;
  parallel.ahead = 1 + (hash >> 24) % 5;
  parallel.chunk = 1 + (hash >> 32) % 29;
  parallel.threads = 1 + static_cast<unsigned>((hash >> 40) % 3);
  parallel.parallel_from = 1;
  const TaggedPass one = PassOver(log, ranged, tosser, serial);
  const TaggedPass many = PassOver(log, ranged, tosser, parallel);
  Check(one.taken == many.taken);
  Check(one.end.failed == many.end.failed && !one.end.failed);
  Check(one.end.tosser_lines == many.end.tosser_lines);
  Check(one.end.scanned_size == many.end.scanned_size);
  Check(one.end.scanned_size == log.size());
  Check(one.end.resume_offset == many.end.resume_offset);
}

// htick's reader, which passes over the lines it finds nothing in, gives
// the decisions, tosser lines, size and resume offset of a reading of every
// line by LineReader, with a block of a few bytes.
void CheckHtickReader(const std::string& log, std::size_t hash) {
  const korvane::LogRules rules("HTICK");
  const std::size_t block = 1 + (hash >> 48) % 200;
  std::vector<std::string> want;
  std::vector<std::string> got;
  const auto describe = [](const korvane::LogLineDecision& d) {
    std::string s(1, static_cast<char>('0' + static_cast<int>(d.kind)));
    s.append(d.date).append("|").append(d.time).append("|");
    s.append(d.directory).append(1, d.separator).append(d.file_name);
    return s;
  };
  korvane::ChunkedInputFile plain(log);
  korvane::LineReader reader(plain, rules.line_capacity, block,
                             korvane::CtrlZ::kEndsLine);
  int tosser_lines = 0;
  std::uint64_t resume = 0;
  bool after_newline = false;
  std::string_view line;
  while (reader.Next(&line)) {
    if (after_newline) {
      resume = reader.LineStartOffset();
    }
    after_newline = reader.LastLineEnd() == korvane::LineEnd::kNewline;
    if (!after_newline && !line.empty()) {
      resume = reader.LineStartOffset();
    }
    const korvane::LogLineDecision d = korvane::DecideLogLine(line, rules);
    tosser_lines += d.tosser_line ? 1 : 0;
    if (d.kind != korvane::LogLineKind::kOther) {
      want.push_back(describe(d));
    }
  }
  if (after_newline) {
    resume = reader.NextOffset();
  }
  korvane::ChunkedInputFile in(log);
  const korvane::log_chunk::LogLinesEnd end = korvane::log_chunk::ReadLogLines(
      in, rules, korvane::BytePairs{}, block,
      [&](const korvane::LogLineDecision& d) { got.push_back(describe(d)); });
  Check(got == want);
  Check(end.tosser_lines == tosser_lines);
  Check(!end.failed && end.size == log.size());
  Check(end.resume == resume);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (in.size() < 3) {
    return 0;
  }
  const std::size_t name_length = static_cast<std::uint8_t>(in[0]) % 8;
  in.remove_prefix(1);
  const std::string tosser(in.substr(0, name_length));
  in.remove_prefix(tosser.size());
  if (in.size() < 2) {
    return 0;
  }
  const std::size_t area_length =
      static_cast<std::uint8_t>(in[0]) |
      (static_cast<std::size_t>(static_cast<std::uint8_t>(in[1])) << 8);
  in.remove_prefix(2);
  const std::string area_file(in.substr(0, area_length));
  in.remove_prefix(area_file.size());
  const std::string log(in);

  std::size_t start = 0;
  for (std::size_t i = 0; i <= log.size(); ++i) {
    if (i == log.size() || log[i] == '\n' || log[i] == '\r') {
      CheckSplit(std::string_view(log).substr(start, i - start));
      CheckHtick(std::string_view(log).substr(start, i - start));
      start = i + 1;
    }
  }

  // Where the log stood at the scan (the rest is what the tosser adds during
  // the run), and how many bytes a full disk leaves for the entry, both
  // taken from the log's bytes.
  const std::size_t hash = std::hash<std::string>{}(log);
  const std::size_t split = hash % (log.size() + 1);
  const std::size_t room = (hash >> 16) % 96;
  const std::string at_scan = log.substr(0, split);
  CheckParallelPass(log, tosser, hash);
  CheckHtickReader(log, hash);

  korvane::FakeHost host;
  host.AddFile("/work/AREA.DAT", area_file);
  host.AddFile("/work/TOSS.LOG", at_scan);
  korvane::AreaLookup lookup(host, /*debug_trace=*/false);
  korvane::TosserScanResult scan;
  {
    korvane::AreaList list(/*case_sensitive=*/false);
    scan = korvane::ScanTosserLog(host, lookup, list, "AREA.DAT", "TOSS.LOG",
                                  tosser);
  }
  Check(scan.read_failed.empty());
  if (!scan.area_file_missing) {
    Check(scan.scanned_size == at_scan.size());
    Check(scan.resume_offset <= scan.scanned_size);
  }

  // The growth check reads only the new text, and finds there exactly the
  // accepted files that a reading of the whole log finds from the resume
  // point on (after the last completion entry there).
  if (!scan.area_file_missing) {
    host.AddFile("/work/TOSS.LOG", log);
    const auto appended = host.OpenAppend("TOSS.LOG");
    Check(appended != nullptr);
    const korvane::LogGrowth growth =
        korvane::CheckLogGrowth(*appended, scan, tosser);
    Check(!growth.read_failed);
    Check(growth.grew == (log.size() != at_scan.size()));
    korvane::ChunkedInputFile whole(log);
    const korvane::LogRules rules(tosser);
    korvane::LineReader reader(whole, rules.line_capacity,
                               korvane::LineReader::kDefaultBlockSize,
                               korvane::CtrlZ::kEndsLine);
    int want = 0;
    std::string_view line;
    while (reader.Next(&line)) {
      if (reader.LineStartOffset() < scan.resume_offset) {
        continue;
      }
      const korvane::LogLineDecision d = korvane::DecideLogLine(line, rules);
      if (d.kind == korvane::LogLineKind::kAcceptedFile) {
        ++want;
      } else if (d.kind == korvane::LogLineKind::kCompletionEntry) {
        want = 0;
      }
    }
    Check(!growth.grew || growth.accepted_files == want);
  }

  // A full disk: the append fails and leaves the log byte for byte, final
  // Ctrl-Z bytes included.
  host.AddFile("/work/TOSS.LOG", log);
  host.LimitFileSize("TOSS.LOG", log.size() + room);
  {
    const auto full = host.OpenAppend("TOSS.LOG");
    Check(full != nullptr);
    const korvane::EntryOutcome outcome = korvane::AppendEntryTo(
        host, *full, ':', "KVR", "Korvane : 0 areas processed", false);
    if (outcome != korvane::EntryOutcome::kWritten) {
      Check(outcome == korvane::EntryOutcome::kWriteFailed ||
            outcome == korvane::EntryOutcome::kUnfinishedLine);
      Check(*host.FileBytes("/work/TOSS.LOG") == log);
    }
  }
  host.LimitFileSize("TOSS.LOG", static_cast<std::size_t>(-1));
  host.AddFile("/work/TOSS.LOG", log);

  // A last line without its line end (one the tosser may still be writing)
  // gets no entry after it. Otherwise the entry keeps every byte, the final
  // Ctrl-Z bytes turned into line feeds, and ends the log on a line of its
  // own; the next scan then ends with an empty list.
  std::size_t kept = log.size();
  while (kept > 0 && log[kept - 1] == '\x1a') {
    --kept;
  }
  const bool open_line =
      kept > 0 && log[kept - 1] != '\r' && log[kept - 1] != '\n';
  const bool written = korvane::AppendLogEntry(
      host, "TOSS.LOG", ':', "KVR", "Korvane : 0 areas processed", false);
  const std::string after = *host.FileBytes("/work/TOSS.LOG");
  if (open_line) {
    Check(!written && after == log);
    return 0;
  }
  Check(written);
  Check(after.size() > log.size() && after.compare(0, kept, log, 0, kept) == 0);
  Check(after.find_first_not_of('\n', kept) == log.size());
  Check(after.size() >= 2 && after.compare(after.size() - 2, 2, "\r\n") == 0);
  {
    korvane::AreaList list(/*case_sensitive=*/false);
    host.out.clear();
    korvane::ScanTosserLog(host, lookup, list, "AREA.DAT", "TOSS.LOG", tosser);
    Check(list.Count() == 0);
  }
  return 0;
}
