// The accepted files looked up on the reader threads of the parallel pass:
// every answer, and every pass, is what the pass's own lookup gives on one
// reader.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "areafile/area_file_writer_test_util.h"
#include "areafile/area_lookup.h"
#include "arealist/area_list.h"
#include "os/fake_host.h"
#include "testing/fixture.h"
#include "text/string_util.h"
#include "tosser/thread_area_lookup.h"
#include "tosser/tosser_log.h"
#include "tosser/tosser_log_test_util.h"

namespace korvane {
namespace {

using test::FAreaDatArea;
using test::FAreaDatFile;
using test::Line;

// Areas whose paths and names try the lookup's corners: a trailing
// separator or none or two, case, forward slashes, a root, a long path, two
// areas on one directory, an empty name.
const std::vector<FAreaDatArea>& Areas() {
  static const std::vector<FAreaDatArea> kAreas = {
      {"NEWS", "D:\\FILES\\NEWS\\"},
      {"UTILS", "D:\\FILES\\UTILS"},
      {"TWICE", "D:\\FILES\\TWICE\\\\"},
      {"lower", "d:\\files\\lower\\"},
      {"Lower", "D:\\FILES\\LOWER2"},
      {"SLASH", "D:/FILES/SLASH/"},
      {"ROOT", "E:\\"},
      {"FIRST", "D:\\FILES\\SHARED"},
      {"SECOND", "D:\\FILES\\SHARED\\"},
      {"", "D:\\FILES\\NONAME"},
      {"LONG", "D:\\FILES\\A VERY LONG DIRECTORY NAME\\THAT GOES ON AND ON\\"},
      {"LINUX", "/srv/files/linux/"},
  };
  return kAreas;
}

// The directories of accepted files: claimed as written, in other cases and
// forms, and not at all; and paths that only the pass's own lookup can
// answer (relative, rooted without a drive, network paths).
const std::vector<std::string>& Directories() {
  static const std::vector<std::string> kDirs = {
      "D:\\FILES\\NEWS\\",
      "D:\\FILES\\NEWS",
      "d:\\files\\news\\",
      "D:\\FILES\\UTILS\\",
      "D:\\FILES\\TWICE\\",
      "D:\\FILES\\LOWER\\",
      "D:\\FILES\\LOWER2\\",
      "D:\\FILES\\SLASH\\",
      "D:/FILES/SLASH/",
      "E:\\",
      "D:\\FILES\\SHARED\\",
      "D:\\FILES\\NONAME\\",
      "D:\\FILES\\A VERY LONG DIRECTORY NAME\\THAT GOES ON AND ON\\",
      "D:\\FILES\\A VERY LONG DIRECTORY NAME\\THAT GOES ON AND OFF\\",
      "D:\\FILES\\NOWHERE\\",
      "d:\\files\\nowhere\\",
      "D:\\FILES\\ELSEWHERE",
      "D:\\FILES\\..\\FILES\\NEWS\\",
      "FILES\\NEWS\\",
      "\\FILES\\NEWS\\",
      "\\\\SERVER\\SHARE\\",
      "/srv/files/linux/",
      "/srv/files/other/",
  };
  return kDirs;
}

// The file names beside them: plain, and the names after which a path's
// directory is not its directory text.
const std::vector<std::string>& FileNames() {
  static const std::vector<std::string> kNames = {"A.ZIP", "B.ZIP", ".", ".."};
  return kNames;
}

// A log of every directory with every file name, in a shuffled order, some
// lines of other kinds between them and a completion entry a third of the
// way in.
std::string MixedLog(std::uint32_t seed) {
  std::vector<std::string> lines;
  for (const std::string& dir : Directories()) {
    for (const std::string& name : FileNames()) {
      std::string text = "ACCEPTING " + name;
      text.append(" ").append(dir);
      lines.push_back(Line('!', "SEAL", text));
    }
  }
  // Again, so that each directory text is met more than once.
  const std::size_t once = lines.size();
  for (std::size_t i = 0; i < once; i += 2) {
    lines.push_back(lines[i]);
  }
  std::uint32_t state = seed;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (std::size_t i = lines.size(); i > 1; --i) {
    std::swap(lines[i - 1], lines[next() % i]);
  }
  std::string log;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == lines.size() / 3) {
      log += ": 19 Dec 04:12:33 KVR  Korvane : 1 areas\r\n";
    }
    if (i % 5 == 0) {
      log += Line(' ', "BINK", "Outbound call complete") + "\r\n";
    }
    log += lines[i] + "\r\n";
  }
  return log;
}

struct Pass {
  std::string out;
  std::vector<std::string> names;
  TosserScanResult result;
  int version = 0;
};

// One pass over log with area file area_file, read by one reader (options
// null) or as the options say.
Pass Scan(const std::string& area_file, const std::string& log,
          const LogScanOptions* options, bool debug_trace = false) {
  FakeHost host;
  host.map_inputs = options != nullptr;
  host.AddFile("/work/FAREA.DAT", area_file);
  host.AddFile("/work/TOSS.LOG", log);
  AreaLookup lookup(host, debug_trace);
  AreaList list(/*case_sensitive=*/false);
  Pass pass;
  pass.result =
      ScanTosserLog(host, lookup, list, "FAREA.DAT", "TOSS.LOG", "SEAL",
                    options != nullptr ? *options : LogScanOptions{});
  pass.out = host.out + host.err;
  pass.names = list.Names();
  pass.version = lookup.Version().major * 10 + lookup.Version().minor;
  return pass;
}

LogScanOptions Parallel(std::size_t chunk, unsigned threads) {
  LogScanOptions o;
  o.chunk = chunk;
  o.threads = threads;
  o.ahead = 3;
  o.parallel_from = 1;
  return o;
}

void ExpectSame(const Pass& want, const Pass& got, const std::string& what) {
  EXPECT_EQ(got.out, want.out) << what;
  EXPECT_EQ(got.result.read_failed, want.result.read_failed) << what;
  EXPECT_EQ(got.names, want.names) << what;
  EXPECT_EQ(got.version, want.version) << what;
  EXPECT_EQ(got.result.accepted_files, want.result.accepted_files) << what;
  EXPECT_EQ(got.result.logged_files, want.result.logged_files) << what;
  EXPECT_EQ(got.result.tosser_lines, want.result.tosser_lines) << what;
  EXPECT_EQ(got.result.area_file_damaged, want.result.area_file_damaged)
      << what;
  EXPECT_EQ(got.result.scanned_size, want.result.scanned_size) << what;
  EXPECT_EQ(got.result.resume_offset, want.result.resume_offset) << what;
}

// The area files the passes run against: good ones of both versions, and
// 3.x files cut short at several places (a walk that runs past the end
// makes some answers fail the stream, so the threads must not answer).
std::vector<std::pair<std::string, std::string>> AreaFiles() {
  std::vector<std::pair<std::string, std::string>> files = {
      {"3.x", FAreaDatFile(Areas())},
      {"3.x fixture", test::Fixture("dos-style/FArea.Dat")},
      {"2.x fixture", test::Fixture("dos-style/Area.Dat")},
      {"linux 3.x fixture", test::Fixture("linux/FArea.Dat")},
  };
  const std::string whole = FAreaDatFile(Areas());
  for (const std::size_t cut :
       {std::size_t{3}, std::size_t{40}, whole.size() / 2, whole.size() - 1}) {
    files.emplace_back("3.x cut to " + std::to_string(whole.size() - cut),
                       whole.substr(0, whole.size() - cut));
  }
  return files;
}

TEST(ThreadAreaLookupTest, AnswersAsThePassLookupDoesOrNotAtAll) {
  for (const auto& [what, image] : AreaFiles()) {
    FakeHost host;
    AreaLookup lookup(host, /*debug_trace=*/false);
    lookup.OpenFindFileCache();
    AreaFile file(image);
    std::string current_dir;
    const AreaFileIndex* index = lookup.IndexForThreads(file, &current_dir);
    if (index == nullptr) {
      continue;  // the passes below show that nothing is answered then
    }
    EXPECT_EQ(current_dir, host.CurrentDirectory()) << what;
    SharedAreaAnswers shared(*index, current_dir);
    ThreadAreaLookup threads(shared);
    int answered = 0;
    for (const std::string& dir : Directories()) {
      for (const std::string& name : FileNames()) {
        const std::string d = dir.substr(0, dir.size() - 1);
        const char separator = dir.back() == '/' ? '/' : '\\';
        const std::string directory =
            dir.back() == '\\' || dir.back() == '/' ? d : dir;
        const ResolvedArea* got =
            threads.Resolve(directory, separator, name).answer;
        std::string area;
        std::string unclaimed;
        std::string path = directory;
        path.append(1, separator).append(name);
        const ScanOutcome want =
            lookup.FindAreaName(path, file, &area, &unclaimed);
        std::string at = what;
        at.append(": ").append(path);
        if (got == nullptr) {
          continue;
        }
        ++answered;
        EXPECT_EQ(got->found, want == ScanOutcome::kFound) << at;
        EXPECT_EQ(got->area_name, area) << at;
        EXPECT_EQ(got->area_hash, HashBytes(area)) << at;
        if (want == ScanOutcome::kNotFound) {
          EXPECT_EQ(got->dir, unclaimed) << at;
        }
        // The same text again: the same answer, from the thread's table.
        const ThreadAreaLookup::Resolved again =
            threads.Resolve(directory, separator, name);
        EXPECT_EQ(again.answer, got) << at;
        EXPECT_EQ(again.found, got->found) << at;
      }
    }
    EXPECT_GT(answered, 20) << what;
    EXPECT_EQ(file.Stream().ErrorState(), 0) << what;
  }
}

// The index of Areas() that the reader threads look up from, with what it
// lives on.
struct ThreadIndex {
  FakeHost host;
  AreaLookup lookup{host, /*debug_trace=*/false};
  AreaFile file{FAreaDatFile(Areas())};
  const AreaFileIndex* index = nullptr;
  std::string current_dir;
  ThreadIndex() {
    lookup.OpenFindFileCache();
    index = lookup.IndexForThreads(file, &current_dir);
  }
};

// Threads meeting the same new texts at once may each work out an answer;
// one is filed for each text, and every thread is given that one.
TEST(ThreadAreaLookupTest, ThreadsAskingAtOnceShareOneAnswerPerText) {
  ThreadIndex board;
  ASSERT_NE(board.index, nullptr);
  std::vector<std::string> dirs;
  dirs.reserve(401);
  for (int i = 0; i < 400; ++i) {
    dirs.push_back(i % 2 == 0 ? "D:\\FILES\\NEWS" + std::to_string(i)
                              : "D:\\INBOUND\\NEW" + std::to_string(i));
  }
  dirs.emplace_back("D:\\FILES\\NEWS");
  constexpr std::size_t kThreads = 8;
  SharedAreaAnswers shared(*board.index);
  std::vector<std::vector<const ResolvedArea*>> got(kThreads);
  std::latch start(kThreads);
  {
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ThreadAreaLookup lookup_of_thread(shared);
        got[t].resize(dirs.size());
        start.arrive_and_wait();
        // Half the threads forwards, half backwards, all at once: they ask
        // for the same new texts at the same moment.
        for (std::size_t k = 0; k < dirs.size(); ++k) {
          const std::size_t i = t % 2 == 0 ? k : dirs.size() - 1 - k;
          got[t][i] = lookup_of_thread.Resolve(dirs[i], '\\', "A.ZIP").answer;
        }
      });
    }
    for (std::thread& t : threads) {
      t.join();
    }
  }
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    ASSERT_NE(got[0][i], nullptr) << dirs[i];
    for (std::size_t t = 1; t < kThreads; ++t) {
      EXPECT_EQ(got[t][i], got[0][i]) << dirs[i] << " on thread " << t;
    }
  }
  EXPECT_TRUE(got[0].back()->found);
  EXPECT_EQ(got[0].back()->area_name, "NEWS");
}

TEST(ThreadAreaLookupTest, LeavesToThePassWhatNeedsMoreThanTheText) {
  ThreadIndex board;
  ASSERT_NE(board.index, nullptr);
  SharedAreaAnswers shared(*board.index, board.current_dir);
  ThreadAreaLookup threads(shared);
  struct Case {
    const char* directory;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{
           {"\\\\SERVER\\SHARE", "A.ZIP"},  // a network path's root
           {"D:\\FILES\\NEWS", "."},
           {"D:\\FILES\\NEWS", ".."},
           {"D:\\FILES\\NEWS", ""},
       }) {
    EXPECT_EQ(threads.Resolve(c.directory, '\\', c.name).answer, nullptr)
        << c.directory << " " << c.name;
  }
  EXPECT_NE(threads.Resolve("D:\\FILES\\NEWS", '\\', "A.ZIP").answer, nullptr);
  // Paths in host form are answered from the current directory that the
  // pass's lookup takes them from.
  for (const char* directory :
       {"FILES\\NEWS", "\\FILES\\NEWS", "/files/news"}) {
    const ResolvedArea* got = threads.Resolve(directory, '\\', "A.ZIP").answer;
    ASSERT_NE(got, nullptr) << directory;
    std::string area;
    std::string unclaimed;
    const ScanOutcome want = board.lookup.FindAreaName(
        std::string(directory) + "\\A.ZIP", board.file, &area, &unclaimed);
    EXPECT_EQ(got->found, want == ScanOutcome::kFound) << directory;
    EXPECT_EQ(got->area_name, area) << directory;
    if (want == ScanOutcome::kNotFound) {
      EXPECT_EQ(got->dir, unclaimed) << directory;
    }
  }
}

TEST(ThreadAreaLookupTest, NoIndexForATraceOrADamagedFile) {
  FakeHost host;
  AreaLookup traced(host, /*debug_trace=*/true);
  traced.OpenFindFileCache();
  AreaFile good(FAreaDatFile(Areas()));
  EXPECT_EQ(traced.IndexForThreads(good), nullptr);

  AreaLookup lookup(host, /*debug_trace=*/false);
  EXPECT_EQ(lookup.IndexForThreads(good), nullptr) << "no cache open";
  lookup.OpenFindFileCache();
  const std::string whole = FAreaDatFile(Areas());
  AreaFile cut(whole.substr(0, whole.size() - 3));
  EXPECT_EQ(lookup.IndexForThreads(cut), nullptr);
  // Asking changed nothing: the stream is good until a search fails it.
  EXPECT_EQ(cut.Stream().ErrorState(), 0);
  AreaFile header_only(whole.substr(0, 3));
  EXPECT_EQ(lookup.IndexForThreads(header_only), nullptr);
  EXPECT_EQ(header_only.Stream().ErrorState(), 0);
  std::string area;
  lookup.FindAreaName("D:\\FILES\\NEWS\\A.ZIP", header_only, &area);
  EXPECT_NE(header_only.Stream().ErrorState(), 0)
      << "the first search still reads the header, and fails";
}

// Only files that a thread can look up, and a last line of another kind:
// the pass's own lookup is never asked.
std::string ThreadsOnlyLog() {
  std::string log;
  for (int i = 0; i < 40; ++i) {
    log += Line('!', "SEAL",
                std::string("ACCEPTING A.ZIP ") +
                    (i % 3 == 0 ? "D:\\FILES\\NEWS\\" : "D:\\FILES\\NOWHERE")) +
           "\r\n";
  }
  return log + Line(' ', "BINK", "Outbound call complete") + "\r\n";
}

TEST(ScanTosserLogThreadsTest, GivesWhatOneReaderGives) {
  for (const auto& [what, image] : AreaFiles()) {
    for (const std::uint32_t seed : {0u, 1u, 2u}) {
      const std::string log = seed == 0 ? ThreadsOnlyLog() : MixedLog(seed);
      const Pass want = Scan(image, log, nullptr);
      for (const std::size_t chunk : {std::size_t{64}, std::size_t{700}}) {
        for (const unsigned threads : {1u, 3u}) {
          const LogScanOptions options = Parallel(chunk, threads);
          ExpectSame(want, Scan(image, log, &options),
                     what + ", seed " + std::to_string(seed) + ", chunk " +
                         std::to_string(chunk) + ", threads " +
                         std::to_string(threads));
        }
      }
    }
  }
}

TEST(ScanTosserLogThreadsTest, TraceIsThatOfOneReader) {
  const std::string log = MixedLog(3);
  const std::string image = FAreaDatFile(Areas());
  const Pass want = Scan(image, log, nullptr, /*debug_trace=*/true);
  const LogScanOptions options = Parallel(128, 3);
  const Pass got = Scan(image, log, &options, /*debug_trace=*/true);
  ExpectSame(want, got, "traced");
  EXPECT_NE(want.out.find("FindFileList: Cache Hit!"), std::string::npos);
}

TEST(ScanTosserLogThreadsTest, MoreDirectoryTextsThanTheThreadsKeep) {
  // One thread meets every text (all but those of the few chunks it reads
  // before it has a lookup): past the capacity the pass's own lookup
  // answers the rest.
  std::string log;
  std::size_t news = 0;
  for (std::size_t i = 0; i < kThreadAreaLookupCapacity + 4000; ++i) {
    log += Line('!', "SEAL",
                "ACCEPTING A.ZIP D:\\FILES\\N" + std::to_string(i) + "\\") +
           "\r\n";
    if (i % 1000 == 0) {
      log += Line('!', "SEAL", "ACCEPTING A.ZIP D:\\FILES\\NEWS\\") + "\r\n";
      ++news;
    }
  }
  log += Line('!', "SEAL", "ACCEPTING B.ZIP D:\\FILES\\UTILS\\") + "\r\n";
  const std::string image = FAreaDatFile(Areas());
  const Pass want = Scan(image, log, nullptr);
  const LogScanOptions options = Parallel(std::size_t{16} * 1024, 1);
  ExpectSame(want, Scan(image, log, &options), "one thread");
  std::vector<std::string> names(news, "NEWS");
  names.emplace_back("UTILS");
  EXPECT_EQ(want.names, names);
}

}  // namespace
}  // namespace korvane
