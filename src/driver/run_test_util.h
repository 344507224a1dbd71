// The fake board of the whole-run unit tests: KorvaneMain on a fake host
// with a current folder of /work.
#ifndef KORVANE_DRIVER_RUN_TEST_UTIL_H_
#define KORVANE_DRIVER_RUN_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run.h"
#include "os/fake_host.h"

namespace korvane {

// A tosser log with no accepted file, and a 2.x area file that is never
// searched because of that.
inline constexpr char kEmptyTickLog[] =
    "  19 Dec 04:10:00 SEAL Scanning inbound\r\n";
inline const std::string kAreaDat = "ADAT" + std::string(1116, '\0');

class RunTest : public testing::Test {
 protected:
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
