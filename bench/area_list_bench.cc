// AreaList::InsertName as the tosser log scanner calls it: 100,000 names
// drawn at random from 2,000 areas, so the list fills and is purged early
// several times. Arguments: case_sensitive (0/1), and whether the names are
// long (past the short-string buffer, as many real area names are).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "arealist/area_list.h"

namespace korvane {
namespace {

constexpr int kAreas = 2000;
constexpr int kInserts = 100000;

std::vector<std::string> Drawn(bool long_names) {
  std::mt19937 rng(1);
  std::vector<std::string> names;
  names.reserve(kInserts);
  for (int i = 0; i < kInserts; ++i) {
    const int area = static_cast<int>(rng() % kAreas);
    std::string name = long_names ? "FILES.UTILITIES.ARCHIVERS." : "AREA";
    name += std::to_string(10000 + area);
    names.push_back(name);
  }
  return names;
}

void BM_LogInserts(benchmark::State& state) {
  const bool case_sensitive = state.range(0) != 0;
  const std::vector<std::string> names = Drawn(state.range(1) != 0);
  for (auto _ : state) {
    AreaList list(case_sensitive);
    for (const std::string& name : names) {
      list.InsertName(name);
    }
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * kInserts);
}
BENCHMARK(BM_LogInserts)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
