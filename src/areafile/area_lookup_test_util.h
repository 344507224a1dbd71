// Test-only helpers of the area lookup tests: the board of areas they look
// up, written in both formats.
#ifndef KORVANE_AREAFILE_AREA_LOOKUP_TEST_UTIL_H_
#define KORVANE_AREAFILE_AREA_LOOKUP_TEST_UTIL_H_

#include <string>

#include "areafile/area_file_writer_test_util.h"

namespace korvane::test {

inline std::string LookupBoardAreaDat() {
  return AreaDatFile({{"NEWS", "D:\\FILES\\NEWS\\", ""},
                      {"ROOT", "C:\\", ""},
                      {"UTILS", "D:\\FILES\\UTILS\\", "D:\\LISTS\\UTILS.BBS"}});
}

inline std::string LookupBoardFAreaDat() {
  FAreaDatArea utils{"UTILS", "D:\\FILES\\UTILS\\/", "D:\\LISTS\\UTILS.BBS"};
  utils.entries = 1;
  return FAreaDatFile(
      {{"NEWS", "D:\\FILES\\NEWS\\/"}, {"ROOT", "C:\\/"}, utils});
}
}  // namespace korvane::test

#endif  // KORVANE_AREAFILE_AREA_LOOKUP_TEST_UTIL_H_
