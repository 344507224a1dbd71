// The fake board of the whole-run unit tests: KorvaneMain on a fake host
// with a current folder of /work.
#ifndef KORVANE_DRIVER_RUN_TEST_UTIL_H_
#define KORVANE_DRIVER_RUN_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areafile/area_file_writer_test_util.h"
#include "driver/run.h"
#include "os/fake_host.h"

namespace korvane {

// A tosser log with no accepted file since the last completion entry (the
// tosser did accept one before it, so the log is no mistake), and a 2.x
// area file with the area of that file.
inline constexpr char kEmptyTickLog[] =
    "! 18 Dec 22:41:07 SEAL ACCEPTING OLD.ZIP D:\\FILES\\NEWS\r\n"
    ": 18 Dec 22:45:30 KVR  Korvane : 1 areas processed\r\n"
    "  19 Dec 04:10:00 SEAL Scanning inbound\r\n";
inline const std::string kAreaDat =
    test::AreaDatFile({{"NEWS", "D:\\FILES\\NEWS\\"}});

class RunTest : public testing::Test {
 protected:
  // A run refuses to start without a Command: every board has one.
  RunTest() { host_.AddFile("/work/korvane.ini", "Command=MAKEFB\n"); }

  int RunWith(const std::vector<std::string>& args) {
    host_.args = {"/usr/local/bin/korvane"};
    host_.args.insert(host_.args.end(), args.begin(), args.end());
    return KorvaneMain(host_);
  }

  void AddTosserFiles() {
    host_.AddFile("/work/TICK.LOG", kEmptyTickLog);
    host_.AddFile("/work/AREA.DAT", kAreaDat);
  }

  [[nodiscard]] std::string TickLog() const {
    const std::string* bytes = host_.FileBytes("/work/TICK.LOG");
    return bytes == nullptr ? "(missing)" : *bytes;
  }

  FakeHost host_;
};

}  // namespace korvane

#endif  // KORVANE_DRIVER_RUN_TEST_UTIL_H_
