// A tosser log of several megabytes through the real host: read on several
// threads, it gives exactly what one reader gives, and where no thread can
// start (a machine at its process limit) the run reads it with one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e_harness.h"
#include "tosser_run_fixture.h"

namespace korvane::e2e {
namespace {

#if !defined(_WIN32)

namespace fs = std::filesystem;

using ::testing::Contains;

// About 9 MiB: other writers' lines and the tosser's own, files accepted
// into the areas of the fixture (in any case, with and without the final
// separator) and into 300 directories that no area claims, an earlier
// completion entry a third of the way in, and the odd line of another
// form: a duplicate, a long line, CR or LF alone, a Ctrl-Z inside.
std::string BigLog() {
  const std::vector<std::string> claimed = {
      "D:\\FILES\\NEWS\\", "D:\\FILES\\UTILS", "d:\\files\\nodelist\\",
      "D:\\FILES\\HAMRADIO\\LOGGING\\"};
  std::string log;
  log.reserve(std::size_t{10} * 1024 * 1024);
  unsigned x = 12345;
  const auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return (x >> 8) & 0xFFFFFu;
  };
  for (int i = 0; log.size() < std::size_t{9} * 1024 * 1024; ++i) {
    const unsigned r = next();
    const std::string stamp = std::to_string(10 + i % 18) + " Dec " +
                              std::to_string(10 + i % 14) + ":00:00";
    switch (r % 16) {
      case 0:
      case 1: {
        const unsigned d = next();
        const std::string dir =
            d % 5 == 0 ? "D:\\FILES\\NEW" + std::to_string(d / 5 % 300)
                       : claimed[d % claimed.size()];
        log += "! " + stamp + " SEAL ACCEPTING F" + std::to_string(i) +
               ".ZIP from 2:250/1 " + dir;
        break;
      }
      case 2:
        log +=
            "| " + stamp + " SEAL ACCEPTING DUPE.ZIP D:\\FILES\\UTILS (dupe)";
        break;
      case 3:
        log += "! " + stamp + " MAX  ACCEPTING OTHER.ZIP D:\\FILES\\OTHER";
        break;
      case 4:
        log += "+ " + stamp + " SEAL Processing inbound TIC file";
        break;
      case 5:
        log += "  " + stamp + " BINK " + std::string(r % 400, 'b');
        break;
      default:
        log += "# " + stamp + " SQSH Packed 12 messages for 2:280/1";
    }
    log += r % 97 == 0 ? "\r"
                       : (r % 89 == 0 ? "\n" : (r % 83 == 0 ? "\x1a" : "\r\n"));
    if (i == 40000) {
      log += ": 18 Dec 22:45:30 KVR  Korvane : 1 areas processed\r\n";
    }
  }
  return log;
}

// The same in htick's form: its headers and empty lines, files moved or
// put into the same directories, its other events, LF line ends (a CR LF or
// a Ctrl-Z now and then), and Korvane's earlier entry.
std::string BigHtickLog() {
  const std::vector<std::string> claimed = {
      "D:\\FILES\\NEWS\\", "D:\\FILES\\UTILS\\", "d:\\files\\nodelist\\",
      "D:\\FILES\\HAMRADIO\\LOGGING\\"};
  std::string log;
  log.reserve(std::size_t{10} * 1024 * 1024);
  unsigned x = 54321;
  const auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return (x >> 8) & 0xFFFFFu;
  };
  for (int i = 0; log.size() < std::size_t{9} * 1024 * 1024; ++i) {
    const unsigned r = next();
    const std::string time = std::to_string(10 + i % 14) + ":00:00";
    if (i % 3000 == 0) {
      log += "\n----------  Wed 25 Oct 2023, htick/lnx 1.9.0-cur 2023-10-25\n";
      continue;
    }
    switch (r % 8) {
      case 0: {
        const unsigned d = next();
        const std::string dir =
            d % 5 == 0 ? "D:\\FILES\\NEW" + std::to_string(d / 5 % 300) + "\\"
                       : claimed[d % claimed.size()];
        log += std::string(d % 7 == 0 ? "6 " : "M ") + time +
               (d % 3 == 0 ? "  Put " : "  Moved ") + "/in/f" +
               std::to_string(i) + ".zip to " + dir + "f" + std::to_string(i) +
               ".zip";
        break;
      }
      case 1:
        log += "M " + time + "  Put \"/in/x\" to \"/pass/x\"";
        break;
      case 2:
        log += "| " + time + "  Moved /in/a to D:\\FILES\\UTILS\\a";
        break;
      default:
        log += "6 " + time + "  File \"nodediff.a" + std::to_string(r % 100) +
               "\": size: 48211, crc: 8F3A21C0";
    }
    const unsigned e = next() % 128;
    log += e == 0 ? "\r\n" : (e == 1 ? "\x1a" : "\n");
    if (i == 40000) {
      log += ": 18 Dec 22:45:30 KVR  Korvane : 1 areas processed\n";
    }
  }
  return log;
}

struct BigRun {
  RunResult result;
  std::string report;  // the folder's name replaced by DIR
  std::string written;
  std::string log_after;
};

BigRun RunOn(const std::string& log, const std::vector<std::string>& args,
             bool no_threads) {
  TempDir dir;
  dir.Write("FArea.Dat", Fixture("dos-style/FArea.Dat"));
  dir.Write("RUNFB.DAT", "fido.NODEDIFF\r\n");
  dir.Write("korvane.INI", "Command=MAKEFB\nMaxAreas=10\n");
  dir.Write("SEAL.LOG", log);
  if (no_threads) {
    // Another user runs it when the test runs as root.
    fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
    for (const fs::directory_entry& e : fs::directory_iterator(dir.Path())) {
      fs::permissions(e.path(), fs::perms::all, fs::perm_options::add);
    }
  }
  RunOptions options;
  options.screen = true;
  options.no_threads = no_threads;
  BigRun run;
  run.result = RunProgram(dir.Path(), args, options);
  run.report = run.result.out;
  const std::string name = ProgramView(dir.Path());
  for (std::size_t at = run.report.find(name); at != std::string::npos;
       at = run.report.find(name, at)) {
    run.report.replace(at, name.size(), "DIR");
  }
  run.written = dir.Read("OUT.BAT");
  run.log_after = dir.Read("SEAL.LOG");
  return run;
}

// The runs of one board, on threads and with one reader, give the same
// report, written file and log, in write mode, with /DEBUG and as a dry run.
void ExpectThreadsAndOneReaderAlike(const std::string& log,
                                    const std::string& tosser) {
  ASSERT_GE(log.size(), std::size_t{8} * 1024 * 1024);
  for (const std::string extra : {"", "/DEBUG", "--dry-run"}) {
    std::vector<std::string> args = {"RUNFB.DAT", "/wOUT.BAT", "/TN" + tosser,
                                     "/TLSEAL.LOG", "/AFArea.Dat"};
    if (!extra.empty()) {
      args.push_back(extra);
    }
    const std::string what = tosser + " " + extra;
    const BigRun threads = RunOn(log, args, false);
    const BigRun one = RunOn(log, args, true);
    if (one.result.exit_code == kCannotLimitThreads) {
      GTEST_SKIP() << "no run without threads can be made here";
    }
    EXPECT_EQ(threads.result.exit_code, 0) << what;
    EXPECT_EQ(one.result.exit_code, threads.result.exit_code) << what;
    EXPECT_EQ(one.report, threads.report) << what;
    EXPECT_EQ(one.written, threads.written) << what;
    // The runs wrote (or withheld) the same entry; its time is the run's.
    EXPECT_EQ(one.log_after.size(), threads.log_after.size()) << what;
    EXPECT_EQ(one.log_after.substr(0, log.size()), log) << what;
    EXPECT_EQ(threads.log_after.substr(0, log.size()), log) << what;
    // The run found what the log holds after its earlier entry.
    EXPECT_THAT(Lines(threads.report),
                Contains("Encountered Korvane Scan at 18 Dec 22:45:30"))
        << what;
    EXPECT_TRUE((threads.report + threads.written)
                    .find("AMATEUR_RADIO_LOGGING_SOFTWARE") !=
                std::string::npos)
        << what;
    EXPECT_THAT(Lines(threads.report),
                Contains("Warning: no file area for D:\\FILES\\NEW299"))
        << what;
  }
}

TEST(BigLogTest, ThreadsAndOneReaderGiveTheSameRun) {
  ExpectThreadsAndOneReaderAlike(BigLog(), "SEAL");
}

TEST(BigLogTest, ThreadsAndOneReaderGiveTheSameRunOnHticksLog) {
  ExpectThreadsAndOneReaderAlike(BigHtickLog(), "HTICK");
}

// A log cut short by another program while the run reads it ends the run
// as a read error with its own message, never by a signal. The cut comes at
// a random moment, so some runs read the log before it, some after.
TEST(BigLogTest, ALogCutShortWhileItIsReadIsAReadError) {
  // About 18 MiB, read on several threads, and 6 MiB, read by one reader.
  const std::string big = BigLog() + BigLog();
  const std::string small = big.substr(0, std::size_t{6} * 1024 * 1024);
  std::mt19937 random(7);
  int cut_while_read = 0;
  for (int round = 0; round < 16; ++round) {
    const std::string& log = round % 2 == 0 ? big : small;
    TempDir dir;
    dir.Write("FArea.Dat", Fixture("dos-style/FArea.Dat"));
    dir.Write("RUNFB.DAT", "");
    dir.Write("korvane.INI", "Command=MAKEFB\n");
    const fs::path path = dir.Write("SEAL.LOG", log);
    const auto wait =
        std::chrono::microseconds(random() % (round % 2 == 0 ? 8000 : 3000));
    std::thread cut([&] {
      std::this_thread::sleep_for(wait);
      fs::resize_file(path, log.size() / 3);
    });
    RunOptions options;
    options.screen = true;
    const RunResult r = RunProgram(
        dir.Path(),
        {"RUNFB.DAT", "/wOUT.BAT", "/TNSEAL", "/TLSEAL.LOG", "/AFArea.Dat"},
        options);
    cut.join();
    ASSERT_EQ(r.signal, 0) << "after " << wait.count() << " us";
    if (r.exit_code == 4) {
      ++cut_while_read;
      EXPECT_THAT(Lines(r.out),
                  Contains("Error: unable to read SEAL.LOG (it was cut short "
                           "while being read)"))
          << r.out;
    }
  }
  RecordProperty("cut_while_read", cut_while_read);
}

#endif

}  // namespace
}  // namespace korvane::e2e
