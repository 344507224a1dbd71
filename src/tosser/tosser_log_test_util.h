// Test-only helpers of the tosser log tests: a board (the log, the area
// file, the lookup and the work list) and the lines written into its log.
#ifndef KORVANE_TOSSER_TOSSER_LOG_TEST_UTIL_H_
#define KORVANE_TOSSER_TOSSER_LOG_TEST_UTIL_H_

#include <string>
#include <vector>

#include "areafile/area_file_writer_test_util.h"
#include "areafile/area_lookup.h"
#include "arealist/area_list.h"
#include "os/fake_host.h"
#include "tosser/tosser_log.h"

namespace korvane::test {

// The areas of the board the scans run against (a Maximus 3.x FArea.Dat).
inline const std::vector<FAreaDatArea>& BoardAreas() {
  static const std::vector<FAreaDatArea> kAreas = {
      {"NEWS", "D:\\FILES\\NEWS\\"},
      {"UTILS", "D:\\FILES\\UTILS"},
      {"LINUX", "/srv/files/linux/"},
      {"HERE", "/work/X"},
  };
  return kAreas;
}

// A board: the log, the area file, the lookup and the work list.
class Board {
 public:
  explicit Board(bool debug_trace = false)
      : lookup(host, debug_trace), list(false) {
    host.AddFile("/work/FAREA.DAT", FAreaDatFile(BoardAreas()));
    host.now = DateTime{2026, 3, 5, 4, 9, 3, 7, 0};
  }

  TosserScanResult Scan(const std::string& log, const std::string& tosser) {
    host.AddFile("/work/TOSS.LOG", log);
    return ScanTosserLog(host, lookup, list, "FAREA.DAT", "TOSS.LOG", tosser);
  }

  FakeHost host;
  AreaLookup lookup;
  AreaList list;
};

// "! 19 Dec 04:12:33 " followed by the tag columns and the text.
inline std::string Line(char flag, const std::string& tag4,
                        const std::string& text) {
  std::string line(1, flag);
  line += " 19 Dec 04:12:33 " + tag4 + " " + text;
  return line;
}

// What the pass prints when not one line carries the tosser's tag.
inline std::string NoLine(const std::string& tosser) {
  return "Warning: tosser " + tosser + " wrote no line in TOSS.LOG\n";
}

// The warning about a tosser whose lines hold no accepted file.
inline std::string NoAccepting(const std::string& tosser) {
  return "Warning: tosser " + tosser + " logged no ACCEPTING line in " +
         "TOSS.LOG\n";
}

}  // namespace korvane::test

#endif  // KORVANE_TOSSER_TOSSER_LOG_TEST_UTIL_H_
