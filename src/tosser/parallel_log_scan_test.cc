#include "tosser/parallel_log_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "testing/chunked_input_file.h"
#include "text/line_reader.h"
#include "tosser/log_chunk.h"
#include "tosser/log_columns.h"

namespace korvane {
namespace {

// A log whose first `ranged` bytes can be read in ranges; the rest is
// handed out by Read, as if added after the size was taken. Reading a
// range that holds the byte at fail_at reports a read error (or, with
// kCutShort, finds the log cut short there). How the log may be read:
enum class Access {
  kWhole,     // not in ranges: by Read alone, from its start on
  kRanges,    // in ranges
  kCutShort,  // in ranges, and cut short at fail_at
};
class RangedLog final : public InputFile {
 public:
  RangedLog(const std::string& bytes, std::size_t ranged,
            std::size_t fail_at = static_cast<std::size_t>(-1),
            Access access = Access::kRanges)
      : bytes_(bytes.substr(0, ranged)),
        rest_(access == Access::kWhole ? bytes : bytes.substr(ranged), 3),
        fail_at_(fail_at),
        access_(access) {}

  std::size_t Read(char* buf, std::size_t n) override {
    return rest_.Read(buf, n);
  }
  std::size_t RangeSize() override {
    return access_ == Access::kWhole ? 0 : bytes_.size();
  }
  RangeRead ReadRange(std::size_t begin, std::size_t end, char* out) override {
    EXPECT_NE(access_, Access::kWhole);
    EXPECT_LE(begin, end);
    EXPECT_LE(end, bytes_.size());
    if (fail_at_ < end && (begin <= fail_at_ || access_ == Access::kCutShort)) {
      return access_ == Access::kCutShort ? RangeRead::kCutShort
                                          : RangeRead::kFailed;
    }
    bytes_.copy(out, end - begin, begin);
    return RangeRead::kRead;
  }

 private:
  std::string bytes_;
  ChunkedInputFile rest_;
  std::size_t fail_at_;
  Access access_;
};

struct Scanned {
  std::vector<std::string> events;
  LogScanEnd end;
};

std::string Describe(const LogLineDecision& d) {
  std::string s = d.kind == LogLineKind::kCompletionEntry ? "entry " : "file ";
  s += d.tosser_line ? "tosser " : "";
  s.append(d.date).append("|").append(d.time).append("|");
  s.append(d.directory).append(1, d.separator).append(d.file_name);
  return s;
}

Scanned Scan(const std::string& log, const std::string& tosser,
             const LogScanOptions& options, std::size_t ranged,
             std::size_t fail_at = static_cast<std::size_t>(-1),
             Access access = Access::kRanges) {
  RangedLog in(log, ranged, fail_at, access);
  const LogRules rules(tosser);
  Scanned s;
  s.end = ScanLog(
      in, rules,
      [&](const LogLineDecision& d, const ThreadAnswer& answer) {
        EXPECT_EQ(answer.area, nullptr) << "no lookup for the threads";
        s.events.push_back(Describe(d));
      },
      options);
  return s;
}

LogScanOptions Serial() {
  LogScanOptions o;
  o.parallel_from = static_cast<std::size_t>(-1);
  return o;
}

LogScanOptions Parallel(std::size_t ahead, std::size_t chunk,
                        unsigned threads = 3) {
  LogScanOptions o;
  o.ahead = ahead;
  o.chunk = chunk;
  o.threads = threads;
  o.parallel_from = 1;
  return o;
}

void ExpectSame(const Scanned& want, const Scanned& got,
                const std::string& what) {
  EXPECT_EQ(got.events, want.events) << what;
  EXPECT_EQ(got.end.failed, want.end.failed) << what;
  EXPECT_EQ(got.end.tosser_lines, want.end.tosser_lines) << what;
  EXPECT_EQ(got.end.scanned_size, want.end.scanned_size) << what;
  EXPECT_EQ(got.end.resume_offset, want.end.resume_offset) << what;
}

std::string Accepted(const std::string& file, const std::string& dir,
                     const std::string& tag = "SEAL") {
  return "! 201226 12:00:00 " + tag + " ACCEPTING " + file + " " + dir;
}

const std::string kEntry = "  201226 13:14:15 KVR  Korvane : 2 areas";

// Logs whose every boundary case a chunk of a few bytes meets:
// CR LF cut in two, Ctrl-Z bytes inside and at the end, lines longer than
// the kept length (with tags beyond it), completion entries, no final line
// end, tags in the first and last line.
std::vector<std::string> TrickyLogs() {
  const std::string a = Accepted("A.ZIP", "D:\\FILES\\A\\");
  const std::string b = Accepted("B.ZIP", "D:\\FILES\\B");
  const std::string other = "! 201226 12:00:00 MAX  ACCEPTING C.ZIP D:\\C";
  const std::string lower = "! 201226 12:00:00 SEAL accepting d.zip D:\\D";
  const std::string seal_other = "! 201226 12:00:00 SEAL Tossing mail";
  const std::string long_line =
      Accepted("L.ZIP", "D:\\" + std::string(300, 'L')) + " " +
      std::string(200, ' ') + a;
  const std::string z = "\x1a";
  // htick's lines: a header, a move, a put, an event, a quoted hatch.
  const std::string header =
      "----------  Wed 25 Oct 2023, htick/lnx 1.9.0-cur 2023-10-25";
  const std::string moved = "M 12:34:56  Moved /in/a.zip to /files/a/a.zip";
  const std::string put =
      "M 12:34:57  Put /in/b z.zip to D:\\FILES\\B\\b z.zip";
  const std::string event = "6 12:34:58  File \"a.zip\": size: 1";
  const std::string hatch = "M 12:34:59  Put \"/in/c\" to \"/out/c\"";
  return {
      header + "\n" + moved + "\n" + event + "\n\n" + header + "\n" + put,
      moved + "\r\n" + kEntry + "\r\n" + put + "\r\n" + hatch + "\n" + moved +
          z + z,
      event + "\r" + moved + "\r\r\n" + put + z + "\n" + kEntry + "\n" + moved,
      "",
      "\r\n",
      z,
      z + z + z,
      a,
      a + "\r\n",
      a + "\r\n" + b + "\r\n" + kEntry + "\r\n" + b + "\r\n",
      a + "\n" + kEntry + "\n" + b + "\n" + other + "\n" + lower + "\n",
      a + "\r" + b + "\r" + kEntry + "\r" + a,
      a + z + b + z + kEntry + z + a + z + z,
      kEntry + "\r\n" + a + "\r\n" + z + z,
      a + "\r\n" + z + "\r\n" + z + z,
      a + "\r\n" + b + z + z + "\r\n",
      long_line + "\r\n" + a + "\r\n" + long_line,
      std::string(600, 'x') + "\r\n" + a + "\r\n" + std::string(600, 'y'),
      seal_other + "\r\n" + a + "\r\n\r\n\r\n" + kEntry + "\r\n" + seal_other,
      kEntry + "\r\n" + kEntry.substr(0, 21) + "\r\n" + b + "\n\r" + a +
          "\r\r\n\n",
      std::string(18, ' ') + "SEAL\r\n" + std::string(17, ' ') + "SEAL\r\n" +
          "SE\r\nAL" + std::string(19, '\n') + "SEAL",
  };
}

TEST(ParallelLogScanTest, TinyChunksGiveTheSerialScan) {
  // Chunks cut ahead of the one handed out.
  const std::vector<std::size_t> aheads = {1, 2, 3, 17};
  const std::vector<std::size_t> chunks = {1, 2, 5, 33, 100000};
  for (const std::string& log : TrickyLogs()) {
    for (const std::string tosser : {"SEAL", "KVR", "NONE", "HTICK"}) {
      const Scanned want = Scan(log, tosser, Serial(), log.size());
      // The serial scan of the log in ranges is that of the log read, and
      // of a log that cannot be read in ranges.
      ExpectSame(Scan(log, tosser, Serial(), 0), want, "read: " + log);
      ExpectSame(want,
                 Scan(log, tosser, Parallel(2, 3), log.size(),
                      static_cast<std::size_t>(-1), Access::kWhole),
                 "no ranges: " + log);
      for (const std::size_t ahead : aheads) {
        for (const std::size_t chunk : chunks) {
          const std::string what = "ahead " + std::to_string(ahead) +
                                   " chunk " + std::to_string(chunk) + ": " +
                                   log;
          ExpectSame(want,
                     Scan(log, tosser, Parallel(ahead, chunk), log.size()),
                     what);
        }
      }
    }
  }
}

// Random logs of the same pieces, and bytes appended after the size was
// taken (the last line of the ranges may go on in them).
TEST(ParallelLogScanTest, RandomLogsAndAppendedBytesGiveTheSerialScan) {
  const std::vector<std::string> pieces = {Accepted("A.ZIP", "D:\\A\\"),
                                           Accepted("B.ZIP", "D:\\B"),
                                           kEntry,
                                           "! 201226 12:00:00 SEAL Tossing",
                                           "x",
                                           std::string(300, 'q'),
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\r\n",
                                           "\x1a",
                                           "SEAL",
                                           "KVR",
                                           "M 12:34:56  Moved /in/a to /f/a/a",
                                           "6 12:34:56  File"};
  std::mt19937 random(13);
  for (int round = 0; round < 300; ++round) {
    std::string log;
    const int n = static_cast<int>(random() % 40);
    for (int i = 0; i < n; ++i) {
      log += pieces[random() % pieces.size()];
    }
    const std::size_t ranged = random() % (log.size() + 1);
    const std::size_t ahead = 1 + random() % 6;
    const std::size_t chunk = 1 + random() % 80;
    const unsigned threads = 1 + static_cast<unsigned>(random() % 4);
    const Scanned want = Scan(log, "SEAL", Serial(), ranged);
    ExpectSame(Scan(log, "SEAL", Serial(), 0), want, "read: " + log);
    ExpectSame(want, Scan(log, "SEAL", Parallel(ahead, chunk, threads), ranged),
               "in ranges " + std::to_string(ranged) + " ahead " +
                   std::to_string(ahead) + " chunk " + std::to_string(chunk) +
                   ": " + log);
  }
}

// Where the machine lets fewer threads start than asked for (or none), the
// pass reads on those that started, or with one reader: the same results,
// and the thread's std::system_error never leaves the pass.
TEST(ParallelLogScanTest, ThreadsThatCannotStartLeaveTheResultsAlone) {
  std::string log;
  for (int i = 0; i < 300; ++i) {
    log += Accepted("F" + std::to_string(i) + ".ZIP",
                    "D:\\" + std::to_string(i % 7)) +
           "\r\n";
    if (i % 41 == 0) {
      log += kEntry + "\r\n";
    }
  }
  const Scanned want = Scan(log, "SEAL", Serial(), log.size());
  ASSERT_FALSE(want.events.empty());
  for (const unsigned starting : {0u, 1u, 2u}) {
    unsigned started = 0;
    LogScanOptions options = Parallel(3, 97, 3);
    options.start_thread = [&](std::function<void()> work) {
      if (started == starting) {
        throw std::system_error(
            std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      ++started;
      return std::thread(std::move(work));
    };
    ExpectSame(want, Scan(log, "SEAL", options, log.size()),
               std::to_string(starting) + " threads started");
    EXPECT_EQ(started, starting);
  }
}

// A read error ends the pass: what was handed out before it is what the
// whole log begins with, and the error is reported; so does a log cut short
// while it is read, which is told apart.
TEST(ParallelLogScanTest, AReadErrorEndsThePassAfterTheLinesBeforeIt) {
  std::string log;
  for (int i = 0; i < 200; ++i) {
    log += Accepted("F" + std::to_string(i) + ".ZIP", "D:\\A") + "\r\n";
    if (i % 37 == 0) {
      log += kEntry + "\r\n";
    }
  }
  const Scanned whole = Scan(log, "SEAL", Serial(), log.size());
  ASSERT_FALSE(whole.end.failed);
  for (const std::size_t fail_at :
       {std::size_t{0}, std::size_t{1}, std::size_t{500}, std::size_t{4000},
        log.size() - 1}) {
    for (const LogScanOptions& options :
         {Serial(), Parallel(64, 16), Parallel(1000, 100), Parallel(1, 1)}) {
      for (const Access access : {Access::kRanges, Access::kCutShort}) {
        const Scanned got =
            Scan(log, "SEAL", options, log.size(), fail_at, access);
        EXPECT_TRUE(got.end.failed) << fail_at;
        EXPECT_EQ(got.end.cut_short, access == Access::kCutShort) << fail_at;
        ASSERT_LE(got.events.size(), whole.events.size());
        EXPECT_TRUE(std::equal(got.events.begin(), got.events.end(),
                               whole.events.begin()))
            << fail_at;
      }
    }
  }
}

// htick's lines as a plain reading of every line decides them: each line
// LineReader hands out, decided, and the resume offset worked out line by
// line.
log_chunk::LogLinesEnd EveryHtickLine(InputFile& in, std::size_t block,
                                      std::vector<std::string>* events) {
  const LogRules rules("HTICK");
  LineReader reader(in, rules.line_capacity, block, CtrlZ::kEndsLine);
  log_chunk::LogLinesEnd end;
  bool after_newline = false;
  std::string_view line;
  while (reader.Next(&line)) {
    if (after_newline) {
      end.resume = reader.LineStartOffset();
    }
    after_newline = reader.LastLineEnd() == LineEnd::kNewline;
    if (!after_newline && !line.empty()) {
      end.resume = reader.LineStartOffset();
    }
    const LogLineDecision d = DecideLogLine(line, rules);
    end.tosser_lines += d.tosser_line ? 1 : 0;
    if (d.kind != LogLineKind::kOther) {
      events->push_back(Describe(d));
    }
  }
  end.failed = reader.Failed();
  end.size = reader.NextOffset();
  if (after_newline) {
    end.resume = end.size;
  }
  return end;
}

// The lines of htick's log that its reader passes over are those a plain
// reading finds nothing in: the same decisions, tosser lines, size and
// resume offset, whatever the block size, however the input hands its
// bytes out, and wherever a read error ends it.
TEST(ParallelLogScanTest, HtickLinesPassedOverAreNoneOfTheScans) {
  std::vector<std::string> logs = TrickyLogs();
  const std::string moved = "M 12:34:56  Moved /in/a to /f/a/a";
  const std::vector<std::string> pieces = {
      moved,
      "M 12:34:56  Put /in/b to D:\\F\\b",
      "----------  Wed 25 Oct 2023, htick/lnx 1.9.0",
      "-",
      kEntry,
      kEntry.substr(0, 21),
      "6 12:34:56  File \"a\": size: 1",
      " Moved /a to /b/c",
      "x Moved /a to /b/c",
      " M",
      "M 12:34:56 " + std::string(1100, 'q') + " Moved /a to /b/c",
      "M 12:34:56  Moved /in/" + std::string(1100, 'r') + " to /f/g/h",
      std::string(1030, 'p') + "KVR",
      "\r",
      "\n",
      "\r\n",
      "\x1a",
  };
  std::mt19937 random(25);
  for (int round = 0; round < 200; ++round) {
    std::string log;
    const int n = static_cast<int>(random() % 30);
    for (int i = 0; i < n; ++i) {
      log += pieces[random() % pieces.size()];
    }
    logs.push_back(log);
  }
  const LogRules rules("HTICK");
  for (const std::string& log : logs) {
    for (const std::size_t block : {1, 2, 63, 64, 65, 200, 1025, 4096}) {
      for (const std::size_t chunk : {std::size_t{7}, kNever}) {
        for (const std::size_t fail_at : {log.size() / 2, kNever}) {
          const std::string what = "block " + std::to_string(block) +
                                   " chunk " + std::to_string(chunk) +
                                   " fail at " + std::to_string(fail_at) +
                                   ": " + log;
          ChunkedInputFile plain(log, chunk, fail_at);
          std::vector<std::string> want;
          const log_chunk::LogLinesEnd w = EveryHtickLine(plain, block, &want);
          ChunkedInputFile in(log, chunk, fail_at);
          std::vector<std::string> got;
          const log_chunk::LogLinesEnd g = log_chunk::ReadLogLines(
              in, rules, BytePairs{}, block,
              [&](const LogLineDecision& d) { got.push_back(Describe(d)); });
          EXPECT_EQ(got, want) << what;
          EXPECT_EQ(g.tosser_lines, w.tosser_lines) << what;
          EXPECT_EQ(g.failed, w.failed) << what;
          EXPECT_EQ(g.size, w.size) << what;
          EXPECT_EQ(g.resume, w.resume) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvane
