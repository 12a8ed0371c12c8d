// The borderless table detector on hostile pages in this process: a
// 10,000-row borderless table (a page 120,000 units tall) and a single line
// of 50,000 items. Each should finish well under a second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "folioscan/tables/detect_heuristic/heuristic_tables.h"

namespace {

using folioscan::common::TextItem;
namespace dh = folioscan::tables::detect_heuristic;

// At 12 units a row, the tall table's rows run from y = 120,000 down to 12, so none falls below
// zero.
constexpr int kTallRows = 10000;
constexpr int kLineItems = 50000;

TextItem word(std::string text, float x, float y, float width) {
  TextItem it;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.width = width;
  it.height = 10;
  it.font_size = 10;
  it.page = 1;
  it.measured_width = true;
  return it;
}

std::vector<TextItem> tall_table() {
  std::vector<TextItem> items;
  for (int r = 0; r < kTallRows; ++r) {
    const float y = 120000.0f - 12.0f * static_cast<float>(r);
    items.push_back(word("Row" + std::to_string(r), 72, y, 30));
    // The three numeric columns start at 200, 290 and 380 and are 20 wide, so the table ends at x
    // = 400, the same number the tall-table benchmark passes as its last argument.
    for (int c = 0; c < 3; ++c) items.push_back(word(std::to_string(r * 3 + c), 200.0f + 90.0f * c, y, 20));
  }
  return items;
}

std::vector<TextItem> long_line() {
  std::vector<TextItem> items;
  // Items are 10 wide and start 40 apart, which leaves gaps of 30; 40 * 50,000 gives the 2e6
  // passed as the last argument for this line.
  for (int i = 0; i < kLineItems; ++i) items.push_back(word(std::to_string(i % 97), 40.0f * i, 500, 10));
  return items;
}

void BM_HeuristicTallTable(benchmark::State& state) {
  // The 40,000 items are built outside the timed loop, so the time covers detection alone.
  const auto items = tall_table();
  for (auto _ : state) benchmark::DoNotOptimize(dh::detect_heuristic_tables(items, 10, false, 400));
}
BENCHMARK(BM_HeuristicTallTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HeuristicLongLine(benchmark::State& state) {
  const auto items = long_line();
  for (auto _ : state) benchmark::DoNotOptimize(dh::detect_heuristic_tables(items, 10, false, 2e6f));
}
BENCHMARK(BM_HeuristicLongLine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
