// FindFileList on a board of 5,000 file areas, in both area-file formats.
//
// BM_Pass: one pass of 100,000 lookups with the cache open, as the tosser
// log scanner makes them; three quarters name directories of areas spread
// over the whole file, one quarter directories that no area claims (100 of
// them). A 3.x area file searches an unclaimed directory afresh at every
// lookup, so that quarter dominates.
// BM_Unclaimed / BM_LastArea: one uncached lookup that reads the whole file.
#include <benchmark/benchmark.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "areafile/area_file_writer_test_util.h"
#include "areafile/area_lookup.h"
#include "os/fake_host.h"
#include "tosser/thread_area_lookup.h"

namespace korvane {
namespace {

constexpr int kAreas = 5000;
constexpr int kLookups = 100000;
constexpr int kUnclaimedDirs = 100;

std::string AreaDir(int i) {
  return "D:\\FILES\\BOARD\\AREA" + std::to_string(i) + "\\";
}

std::string AreaName(int i) { return "AREA" + std::to_string(i); }

const std::string& FAreaDat() {
  static const std::string kImage = [] {
    std::vector<test::FAreaDatArea> areas;
    for (int i = 0; i < kAreas; ++i) {
      test::FAreaDatArea a(AreaName(i), AreaDir(i));
      a.entries = static_cast<std::uint16_t>(i % 3 == 0 ? 1 : 0);
      a.heap_tail = "Files of area " + std::to_string(i) + " ACS normal";
      areas.push_back(a);
    }
    return test::FAreaDatFile(areas);
  }();
  return kImage;
}

const std::string& AreaDat() {
  static const std::string kImage = [] {
    std::vector<test::AreaDatRecord> records;
    for (int i = 0; i < kAreas; ++i) {
      records.emplace_back(AreaName(i), AreaDir(i));
    }
    return test::AreaDatFile(records);
  }();
  return kImage;
}

const std::string& Image(int format) {
  return format == 3 ? FAreaDat() : AreaDat();
}

// The lookup paths of one pass.
const std::vector<std::string>& PassPaths() {
  static const std::vector<std::string> kPaths = [] {
    std::vector<std::string> p;
    p.reserve(kLookups);
    unsigned state = 12345;
    for (int i = 0; i < kLookups; ++i) {
      state = state * 1103515245u + 12345u;
      const int pick = static_cast<int>((state >> 8) % kAreas);
      if (i % 4 == 3) {
        p.push_back("D:\\INBOUND\\NEW" + std::to_string(pick % kUnclaimedDirs) +
                    "\\FILE.ZIP");
      } else {
        p.push_back(AreaDir(pick) + "FILE" + std::to_string(i) + ".ZIP");
      }
    }
    return p;
  }();
  return kPaths;
}

void BM_Pass(benchmark::State& state) {
  const int format = static_cast<int>(state.range(0));
  FakeHost host;
  std::string area;
  for (auto _ : state) {
    AreaFile file{AreaFileStream(Image(format))};
    AreaLookup lookup(host, /*debug_trace=*/false);
    lookup.OpenFindFileCache();
    for (const std::string& path : PassPaths()) {
      benchmark::DoNotOptimize(lookup.FindFileList(path, file, &area));
    }
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
  state.SetLabel(format == 3 ? "FArea.Dat, 100000 lookups"
                             : "Area.Dat, 100000 lookups");
}
BENCHMARK(BM_Pass)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond);

// As the tosser log scanner makes them: FindAreaName over the paths of one
// pass, the directories 2,000 of those of the areas, a quarter of them
// claimed by none.
void BM_AreaNames(benchmark::State& state) {
  std::vector<std::string> paths;
  unsigned seed = 99;
  for (int i = 0; i < kLookups; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int pick = static_cast<int>((seed >> 8) % 2000);
    paths.push_back(pick < 500
                        ? "D:\\INBOUND\\NEW" + std::to_string(pick) + "\\F" +
                              std::to_string(i) + ".ZIP"
                        : AreaDir(pick) + "F" + std::to_string(i) + ".ZIP");
  }
  FakeHost host;
  std::string area;
  std::uint64_t hash = 0;
  for (auto _ : state) {
    AreaFile file{AreaFileStream(FAreaDat())};
    AreaLookup lookup(host, /*debug_trace=*/false);
    lookup.OpenFindFileCache();
    for (const std::string& path : paths) {
      lookup.FindAreaName(path, file, &area, nullptr, &hash);
      benchmark::DoNotOptimize(hash);
    }
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_AreaNames)->Unit(benchmark::kMillisecond);

// The index that the reader threads of a pass look up from, built as a pass
// builds it on the first accepted file: the whole file walked and filed.
void BM_Index(benchmark::State& state) {
  const int format = static_cast<int>(state.range(0));
  for (auto _ : state) {
    AreaFile file{AreaFileStream(Image(format))};
    MaximusVersion version;
    benchmark::DoNotOptimize(file.IndexAnsweringAlike(version));
  }
  state.SetItemsProcessed(state.iterations() * kAreas);
}
BENCHMARK(BM_Index)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);

// The start of a parallel pass: five reader threads meet the same 2,000
// directories (a quarter claimed by no area) for the first time, each in
// its own order, all at once, as their first chunks have them. Each
// iteration is a new pass: new shared answers, new thread tables.
void BM_ThreadsFirstMeet(benchmark::State& state) {
  constexpr int kDirs = 2000;
  constexpr unsigned kThreads = 5;
  std::vector<std::string> dirs;
  for (int i = 0; i < kDirs; ++i) {
    const std::string d =
        i < 500 ? "D:\\INBOUND\\NEW" + std::to_string(i) : AreaDir(i);
    dirs.push_back(d.back() == '\\' ? d.substr(0, d.size() - 1) : d);
  }
  FakeHost host;
  AreaFile file{AreaFileStream(FAreaDat())};
  AreaLookup lookup(host, /*debug_trace=*/false);
  lookup.OpenFindFileCache();
  const AreaFileIndex* index = lookup.IndexForThreads(file);
  for (auto _ : state) {
    SharedAreaAnswers shared(*index);
    std::vector<std::thread> threads;
    std::latch start(kThreads);
    for (unsigned t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ThreadAreaLookup mine(shared);
        start.arrive_and_wait();
        for (int k = 0; k < kDirs; ++k) {
          const std::string& d = dirs[(k * 7 + t * 401) % kDirs];
          benchmark::DoNotOptimize(mine.Resolve(d, '\\', "FILE.ZIP").answer);
        }
      });
    }
    for (std::thread& t : threads) {
      t.join();
    }
  }
  state.SetItemsProcessed(state.iterations() * kDirs * kThreads);
}
BENCHMARK(BM_ThreadsFirstMeet)->Unit(benchmark::kMicrosecond)->UseRealTime();

void LookupOnce(benchmark::State& state, const std::string& path, bool trace) {
  const int format = static_cast<int>(state.range(0));
  FakeHost host;
  AreaFile file{AreaFileStream(Image(format))};
  AreaLookup lookup(host, trace);  // cache closed: every lookup scans
  std::string area;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup.FindFileList(path, file, &area));
    host.out.clear();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Unclaimed(benchmark::State& state) {
  LookupOnce(state, "D:\\INBOUND\\NEW\\FILE.ZIP", /*trace=*/false);
}
BENCHMARK(BM_Unclaimed)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_LastArea(benchmark::State& state) {
  LookupOnce(state, AreaDir(kAreas - 1) + "FILE.ZIP", /*trace=*/false);
}
BENCHMARK(BM_LastArea)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);

// With the trace on, each area still writes its progress counter.
void BM_UnclaimedTraced(benchmark::State& state) {
  LookupOnce(state, "D:\\INBOUND\\NEW\\FILE.ZIP", /*trace=*/true);
}
BENCHMARK(BM_UnclaimedTraced)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
