// The ruling-line table detector: `folioscan dump-items --tables=lines`
// against plain `dump-items`, one process per file over the shared corpus and
// the generated 1,000-page documents (one of them a ruled table per page); and
// a page of 100,000 random segments, each at least 20 pt long, through the
// detector and the dense-grid regions in this process.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "folioscan/bench_processes.h"
#include "folioscan/tables/detect_lines/detect_lines.h"

namespace {

using folioscan::bench::run_all;
namespace dl = folioscan::tables::detect_lines;

constexpr int kRandomSegments = 100000;
constexpr int kRandomWords = 2000;

void BM_DumpItemsPlain(benchmark::State& state) { run_all(state, std::string(FOLIOSCAN_BIN) + " dump-items ", ""); }
BENCHMARK(BM_DumpItemsPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DumpItemsLineTables(benchmark::State& state) {
  run_all(state, std::string(FOLIOSCAN_BIN) + " dump-items ", " --tables=lines");
}
BENCHMARK(BM_DumpItemsLineTables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

struct RandomPage {
  std::vector<folioscan::common::TextItem> items;
  std::vector<folioscan::common::PageLine> lines;
};

RandomPage random_page() {
  std::mt19937 rng(20);
  std::uniform_real_distribution<float> pos(0, 800), len(20, 300), angle(0, 6.2831853f);
  RandomPage p;
  for (int i = 0; i < kRandomSegments; ++i) {
    const float x = pos(rng), y = pos(rng), l = len(rng);
    // A third each horizontal, vertical and at any angle.
    const float a = i % 3 == 0 ? 0.0f : i % 3 == 1 ? 1.5707963f : angle(rng);
    p.lines.push_back({x, y, x + l * std::cos(a), y + l * std::sin(a), 1});
  }
  for (int i = 0; i < kRandomWords; ++i) {
    folioscan::common::TextItem it;
    it.text = "w" + std::to_string(i);
    it.x = pos(rng);
    it.y = pos(rng);
    it.width = 20;
    it.height = 8;
    it.page = 1;
    p.items.push_back(std::move(it));
  }
  return p;
}

void BM_RandomSegmentsDetector(benchmark::State& state) {
  const auto p = random_page();
  for (auto _ : state) {
    auto t = dl::detect_line_tables(p.items, p.lines, 1, true, true);
    benchmark::DoNotOptimize(t.data());
  }
}
BENCHMARK(BM_RandomSegmentsDetector)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RandomSegmentsRegions(benchmark::State& state) {
  const auto p = random_page();
  for (auto _ : state) {
    auto r = dl::table_regions_from_rule_grids(p.lines, {}, 1);
    benchmark::DoNotOptimize(r.data());
  }
}
BENCHMARK(BM_RandomSegmentsRegions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
