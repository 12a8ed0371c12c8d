// The layout stage: `folioscan dump-items --lines` against plain `dump-items`,
// pdftotext and `mutool draw -F txt`, one process per file over the shared
// corpus and the three generated 1,000-page documents; the peak memory of
// `--lines` against `dump-items` on each generated document; and two hostile
// pages laid out in this process: 200,000 one-character items spread over
// 14,400 points, and 50,000 items on one baseline.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "folioscan/bench_processes.h"
#include "folioscan/generated_documents.h"
#include "folioscan/layout/banded_layout.h"
#include "folioscan/layout/page_numbers.h"

namespace {

using folioscan::bench::generated_documents;
using folioscan::bench::peak_kib;
using folioscan::bench::run_all;

void BM_DumpItems(benchmark::State& state) { run_all(state, std::string(FOLIOSCAN_BIN) + " dump-items ", ""); }
BENCHMARK(BM_DumpItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DumpItemsLines(benchmark::State& state) {
  run_all(state, std::string(FOLIOSCAN_BIN) + " dump-items ", " --lines");
}
BENCHMARK(BM_DumpItemsLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Pdftotext(benchmark::State& state) { run_all(state, "pdftotext ", " -"); }
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MutoolText(benchmark::State& state) { run_all(state, "mutool draw -F txt -o /dev/null ", ""); }
BENCHMARK(BM_MutoolText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Arg: which generated document (0 text lines, 1 ruled tables, 2 form pages).
void BM_PeakMemoryLines(benchmark::State& state) {
  const std::string& doc = generated_documents().at(static_cast<std::size_t>(state.range(0)));
  double items = 0, lines = 0;
  for (auto _ : state) {
    items = peak_kib({FOLIOSCAN_BIN, "dump-items", doc});
    lines = peak_kib({FOLIOSCAN_BIN, "dump-items", doc, "--lines"});
  }
  state.counters["dump_items_MiB"] = items / 1024;
  state.counters["lines_MiB"] = lines / 1024;
  state.counters["ratio"] = lines / items;
}
BENCHMARK(BM_PeakMemoryLines)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 200,000 one-character items at random places over 14,400 x 792 points.
std::vector<folioscan::common::TextItem> hostile_page() {
  constexpr std::size_t kItems = 200000;
  constexpr float kWidth = 14400, kHeight = 792;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight);
  std::vector<folioscan::common::TextItem> items(kItems);
  for (auto& it : items) {
    it.text = "a";
    it.x = x(rng);
    it.y = y(rng);
    it.width = 5;
    it.height = 10;
    it.font_size = 10;
    it.page = 1;
  }
  return items;
}

void BM_HostilePage(benchmark::State& state) {
  const auto page = hostile_page();
  for (auto _ : state) {
    auto stripped = folioscan::layout::group_page_items(page, 1);
    auto lines = folioscan::layout::group_banded_layout(std::move(stripped.items), {}, {}, {}, {}, false);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_HostilePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 50,000 items on one baseline, each of three lowercase words and 40 points
// after the last: every one meets the wide-gap test of line building.
void BM_HostileLine(benchmark::State& state) {
  constexpr std::size_t kItems = 50000;
  std::vector<folioscan::common::TextItem> line(kItems);
  for (std::size_t i = 0; i < kItems; ++i) {
    auto& it = line[i];
    it.text = "alpha beta gamma";
    it.x = 100.0f * static_cast<float>(i);
    it.y = 400;
    it.width = 60;
    it.height = 10;
    it.font_size = 10;
    it.page = 1;
  }
  for (auto _ : state) {
    auto lines = folioscan::layout::group_banded_layout(line, {}, {}, {}, {}, false);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_HostileLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
