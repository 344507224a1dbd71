// Test-only helpers of the area-file scan tests: a scan through the header
// as FindFileList reads it, a table of lookups and what each must answer,
// and one board of areas written in both formats.
#ifndef KORVANE_AREAFILE_AREA_SCAN_TEST_UTIL_H_
#define KORVANE_AREAFILE_AREA_SCAN_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areafile/area_file.h"
#include "areafile/area_file_writer_test_util.h"
#include "os/host.h"

namespace korvane::test {

inline AreaScanResult Scan(AreaFileStream& s, std::string_view dir,
                           Host* trace = nullptr) {
  MaximusVersion v;
  const std::uint16_t size = DetectAreaFileVersion(s, &v);
  return v.major >= 3 ? ScanFAreaDat(s, size, dir, trace)
                      : ScanAreaDat(s, size, dir, trace);
}

inline AreaScanResult Scan(const std::string& image, std::string_view dir,
                           Host* trace = nullptr) {
  AreaFileStream s(image);
  return Scan(s, dir, trace);
}

struct Lookup {
  std::string dir;
  ScanOutcome outcome;
  std::string area;
  std::string file_list;
};

inline void ExpectLookups(const std::string& image,
                          const std::vector<Lookup>& lookups) {
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.dir);
    const AreaScanResult r = Scan(image, l.dir);
    EXPECT_EQ(r.outcome, l.outcome);
    EXPECT_EQ(r.area_name, l.area);
    EXPECT_EQ(r.file_list, l.file_list);
  }
}

inline constexpr auto kFound = ScanOutcome::kFound;
inline constexpr auto kNotFound = ScanOutcome::kNotFound;

// The same areas in both formats, and what each lookup must answer.
inline const std::vector<Lookup>& BoardLookups() {
  static const std::vector<Lookup> kLookups = {
      {"D:\\FILES\\NEWS", kFound, "NEWS", "D:\\FILES\\NEWS\\Files.BBS"},
      {"D:\\FILES\\UTILS", kFound, "UTILS", "D:\\FILES\\UTILS\\Files.BBS"},
      {"E:\\CDROM\\GAMES", kFound, "CDGAMES", "D:\\MAX\\CDGAMES.BBS"},
      // Case of a to z is ignored; the stored path's case is kept.
      {"D:\\FILES\\NODELIST", kFound, "fido.NODELIST",
       "d:\\files\\nodelist\\Files.BBS"},
      // The first of two areas with one download path wins.
      {"D:\\FILES\\DUP", kFound, "FIRST", "D:\\FILES\\DUP\\Files.BBS"},
      {"D:\\FILES\\LONG", kFound, "AMATEUR_RADIO_LOGGING_SOFTWARE",
       "D:\\FILES\\LONG\\Files.BBS"},
      {"/SRV/FILES/LINUX", kFound, "LINUX", "/srv/files/linux/Files.BBS"},
      {"C:", kFound, "ROOT", "C:\\Files.BBS"},
      {"D:\\FILES\\UPLOAD", kNotFound, "", "D:\\FILES\\UPLOAD\\Files.Bbs"},
      {"/SRV/FILES/OTHER", kNotFound, "", "/SRV/FILES/OTHER/Files.Bbs"},
      {"D:\\FILES", kNotFound, "", "D:\\FILES\\Files.Bbs"},
  };
  return kLookups;
}

inline std::vector<AreaDatRecord> BoardAreaDat() {
  return {
      {"NEWS", "D:\\FILES\\NEWS\\", ""},
      {"UTILS", "D:\\FILES\\UTILS", ""},
      {"CDGAMES", "E:\\CDROM\\GAMES\\", "D:\\MAX\\CDGAMES.BBS"},
      {"division", "", "D:\\MAX\\MISC\\DIV"},  // empty path: never a match
      {"fido.NODELIST", "d:\\files\\nodelist\\", ""},
      {"fido.NODEDIFF", "D:\\FILES\\NODELIST\\", ""},
      {"FIRST", "D:\\FILES\\DUP\\", ""},
      {"SECOND", "D:\\FILES\\DUP", "D:\\SECOND.BBS"},
      {"AMATEUR_RADIO_LOGGING_SOFTWARE", "D:\\FILES\\LONG\\", ""},
      {"LINUX", "/srv/files/linux/", ""},
      {"ROOT", "C:\\", ""},
  };
}

inline std::vector<FAreaDatArea> BoardFAreaDat() {
  std::vector<FAreaDatArea> areas;
  for (const AreaDatRecord& r : BoardAreaDat()) {
    FAreaDatArea a;
    a.name = r.name;
    a.path = r.path;
    a.file_list = r.file_list;
    areas.push_back(a);
  }
  areas[1].entries = 1;  // UTILS carries an override, as on real boards
  areas[3].entries = 2;
  areas[6].entries = 3;
  areas.back().entries = 2;  // the last area ends exactly at the end
  return areas;
}

}  // namespace korvane::test

#endif  // KORVANE_AREAFILE_AREA_SCAN_TEST_UTIL_H_
