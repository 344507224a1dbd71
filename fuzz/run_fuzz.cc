// Fuzzes a whole run through a fake host: an arbitrary area list file,
// tosser log and area file, with arbitrary MaxAreas and MaxLength. Checks
// that the run ends normally and, in run mode, that the rebuild commands
// started hold every area of the area list file exactly once and in order,
// that no command is empty, and that the batches are packed as the limits
// say: each as full as MaxAreas, MaxLength and the 255-character batch line
// allow, a name that fits no line alone on its own after its warning.
//
// Input: byte 0 holds flags (bit 0 write mode, bit 1 tosser log in use,
// bit 2 /DEBUG, bit 3 CaseSensitive, bit 4 PreOptions, bit 5 PostOptions);
// bytes 1-2 MaxAreas and 3-4 MaxLength (little-endian, signed); bytes 5-6
// the length of the area list file and 7-8 that of the area file, which
// follow in that order; the rest is the tosser log.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arealist/area_list.h"
#include "arealist/area_list_file.h"
#include "driver/run.h"
#include "os/fake_host.h"
#include "text/string_util.h"

namespace {

void Check(bool ok) {
  if (!ok) {
    __builtin_trap();
  }
}

std::vector<std::string> Words(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < tail.size()) {
    const std::size_t end = std::min(tail.find(' ', i), tail.size());
    if (end > i) {
      words.emplace_back(tail.substr(i, end - i));
    }
    i = end + 1;
  }
  return words;
}

struct Input {
  std::string_view bytes;
  std::size_t pos = 0;
  int U16() {
    if (pos + 2 > bytes.size()) {
      pos = bytes.size();
      return 0;
    }
    const int v = static_cast<unsigned char>(bytes[pos]) |
                  static_cast<unsigned char>(bytes[pos + 1]) << 8;
    pos += 2;
    return v;
  }
  std::string Take(std::size_t n) {
    n = std::min(n, bytes.size() - pos);
    std::string s(bytes.substr(pos, n));
    pos += n;
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 9) {
    return 0;
  }
  Input in{std::string_view(reinterpret_cast<const char*>(data), size)};
  const int flags = static_cast<unsigned char>(in.Take(1)[0]);
  const bool write_mode = (flags & 1) != 0;
  const bool tosser = (flags & 2) != 0;
  const bool debug = (flags & 4) != 0;
  const bool case_sensitive = (flags & 8) != 0;
  const bool pre = (flags & 16) != 0;
  const bool post = (flags & 32) != 0;
  const auto max_areas = static_cast<std::int16_t>(in.U16());
  const auto max_length = static_cast<std::int16_t>(in.U16());
  const std::size_t list_size = static_cast<std::size_t>(in.U16());
  const std::size_t area_size = static_cast<std::size_t>(in.U16());
  const std::string list_file = in.Take(list_size);
  const std::string area_file = in.Take(area_size);
  const std::string log = in.Take(in.bytes.size());

  const std::string command = "rebuild";
  korvane::FakeHost host;
  host.AddFile(
      "/work/korvane.ini",
      "Command=" + command + "\nMaxAreas=" + std::to_string(max_areas) +
          "\nMaxLength=" + std::to_string(max_length) + "\nCaseSensitive=" +
          (case_sensitive ? "yes" : "no") + (pre ? "\nPreOptions=-P" : "") +
          (post ? "\nPostOptions=-Q" : "") + "\n");
  host.AddFile("/work/RUNFB.DAT", list_file);
  host.AddFile("/work/SEAL.LOG", log);
  host.AddFile("/work/AREA.DAT", area_file);
  host.args = {"/usr/bin/korvane", "RUNFB.DAT"};
  if (write_mode) {
    host.args.emplace_back("/w");
  }
  if (tosser) {
    host.args.insert(host.args.end(), {"/TNSEAL", "/TLSEAL.LOG", "/AAREA.DAT"});
  }
  if (debug) {
    host.args.emplace_back("/DEBUG");
  }

  const int code = korvane::KorvaneMain(host);
  // With a bare /w the report goes to standard error, and standard output
  // carries the command lines alone.
  const std::string& report = write_mode ? host.err : host.out;
  // Only an area file that cannot be used (missing or damaged) leaves work
  // undone: the log's files wait for the next run, and the code says so.
  const bool area_file_unusable =
      report.find("\nError: AREA.DAT ") != std::string::npos;
  Check(code == (tosser && area_file_unusable ? 1 : 0));
  Check(report.rfind("Korvane V1.2\n", 0) == 0);
  Check(report.size() >= 6 &&
        report.compare(report.size() - 6, 6, "Done.\n") == 0);
  if (write_mode) {
    Check(host.children_started.empty());
    Check(host.out.empty() || host.out.rfind(command + " ", 0) == 0);
    return 0;
  }

  // The names the area list file alone gives, purged as the run purges.
  korvane::FakeHost reference_host;
  reference_host.AddFile("/work/RUNFB.DAT", list_file);
  korvane::AreaList reference(case_sensitive);
  Check(korvane::ReadAreaListFile(reference_host, "RUNFB.DAT", "", reference) ==
        korvane::AreaListFileRead::kRead);
  reference.PurgeDuplicates();
  const std::vector<std::string> want = reference.Names();

  // The batches the run started, without the fixed texts around them.
  std::vector<std::vector<std::string>> batches;
  for (const korvane::FakeHost::Child& child : host.children_started) {
    Check(child.program == command);
    std::vector<std::string> words = Words(child.tail);
    if (pre) {
      Check(!words.empty() && words.front() == "-P");
      words.erase(words.begin());
    }
    if (post) {
      Check(!words.empty() && words.back() == "-Q");
      words.pop_back();
    }
    Check(!words.empty());  // never an empty command
    batches.push_back(std::move(words));
  }

  if (tosser) {
    // Areas from the log join in; names from the area file may hold
    // blanks. Every name of the area list file must still be there.
    std::vector<std::string> got;
    for (const auto& b : batches) {
      got.insert(got.end(), b.begin(), b.end());
    }
    for (const std::string& name : want) {
      const bool present =
          std::any_of(got.begin(), got.end(), [&](const std::string& g) {
            return korvane::CompareAreaNames(g, name,
                                             /*case_sensitive=*/false) == 0;
          });
      Check(present);
    }
    return 0;
  }

  std::vector<std::string> got;
  for (const auto& b : batches) {
    got.insert(got.end(), b.begin(), b.end());
  }
  Check(got == want);  // every name once, in order

  const long budget =
      long{max_length} -
      static_cast<long>(command.size() + (pre ? 3 : 0) + (post ? 3 : 0) + 2);
  const std::size_t most =
      static_cast<std::size_t>(std::max<int>(max_areas, 1));
  // Length of the names of a batch with their blanks between.
  auto used = [](const std::vector<std::string>& b) {
    std::size_t n = b.size() - 1;
    for (const std::string& s : b) {
      n += s.size();
    }
    return n;
  };
  auto fits = [&](std::size_t line) {
    return budget >= 0 && static_cast<long>(line) < budget &&
           line + 1 <= korvane::kShortStringCapacity;
  };
  for (std::size_t i = 0; i < batches.size(); ++i) {
    const std::vector<std::string>& b = batches[i];
    Check(b.size() <= most);
    if (!fits(used(b))) {
      // Only a single name that fits nowhere may break the limits, and it
      // is announced.
      Check(b.size() == 1);
      Check(host.out.find("Warning: area " + b[0] + " exceeds MaxLength\n") !=
            std::string::npos);
      continue;
    }
    // As full as the limits allow: the next batch's first name did not fit.
    if (i + 1 < batches.size() && b.size() < most) {
      Check(!fits(used(b) + 1 + batches[i + 1][0].size()));
    }
  }
  return 0;
}
