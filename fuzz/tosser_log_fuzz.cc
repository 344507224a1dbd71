// Fuzzes the tosser log: the line splitter, htick's line reader, the scan
// over a log and an area file (a name of HTICK reads htick's form), and the
// completion entry appended afterwards.
//
// Input layout: byte 0 gives the length (0 to 7) of the tosser name that
// follows; the next two bytes (little-endian) the length of the area file
// that follows them; the rest is the log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "arealist/area_list.h"
#include "os/fake_host.h"
#include "tosser/find_file_list.h"
#include "tosser/htick_log.h"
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

  korvane::FakeHost host;
  host.AddFile("/work/AREA.DAT", area_file);
  host.AddFile("/work/TOSS.LOG", log);
  korvane::AreaLookup lookup(host, false);
  {
    korvane::AreaList list(false);
    korvane::ScanTosserLog(host, lookup, list, "AREA.DAT", "TOSS.LOG", tosser);
  }

  // The entry keeps every byte before the cut and ends the log; a log that
  // holds no Ctrl-Z before the cut then ends the next scan with an empty
  // list.
  Check(korvane::AppendLogEntry(host, "TOSS.LOG", ':', "KVR",
                                "Korvane : 0 areas processed", false));
  const std::string after = *host.FileBytes("/work/TOSS.LOG");
  const std::size_t window = log.size() > 128 ? log.size() - 128 : 0;
  std::size_t kept = log.find('\x1a', window);
  if (kept == std::string::npos) {
    kept = log.size();
  }
  Check(after.size() > kept && after.compare(0, kept, log, 0, kept) == 0);
  Check(after.size() >= 2 && after.compare(after.size() - 2, 2, "\r\n") == 0);
  if (log.find('\x1a') >= kept) {
    korvane::AreaList list(false);
    host.out_.clear();
    korvane::ScanTosserLog(host, lookup, list, "AREA.DAT", "TOSS.LOG", tosser);
    Check(list.Count() == 0);
  }
  return 0;
}
