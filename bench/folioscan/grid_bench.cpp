// The column and row grid of borderless tables on the regions that made it
// slow: a 10,000-row region of four numeric columns, 50,000 items on one
// line, and starts laid out so that many small clusters fold into numeric
// columns (the merge step, once a scan of every item per pair).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/tables/detect_heuristic/contents_list.h"
#include "folioscan/tables/grid/grid.h"

namespace {

using folioscan::common::TextItem;
using folioscan::tables::IndexedItem;

TextItem item(std::string text, float x, float y) {
  TextItem it;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.width = 20;
  it.height = 10;
  it.font_size = 10;
  it.page = 1;
  return it;
}

std::vector<IndexedItem> indexed(const std::vector<TextItem>& items) {
  std::vector<IndexedItem> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(i, &items[i]);
  return out;
}

void run(benchmark::State& state, const std::vector<TextItem>& items) {
  const auto region = indexed(items);
  std::size_t columns = 0, rows = 0;
  for (auto _ : state) {
    columns = folioscan::tables::grid::find_column_boundaries(region, false).size();
    rows = folioscan::tables::grid::row_positions(region).size();
    benchmark::DoNotOptimize(folioscan::tables::detect_heuristic::read_contents_list(region));
  }
  state.counters["items"] = static_cast<double>(items.size());
  state.counters["columns"] = static_cast<double>(columns);
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_TenThousandRows(benchmark::State& state) {
  std::vector<TextItem> items;
  for (int r = 0; r < 10000; ++r)
    for (int c = 0; c < 4; ++c) items.push_back(item(std::to_string(r * 4 + c), 100.0f + 120.0f * c, 10000.0f - 12.0f * r));
  run(state, items);
}
BENCHMARK(BM_TenThousandRows)->Unit(benchmark::kMillisecond);

void BM_OneLineOfFiftyThousand(benchmark::State& state) {
  std::vector<TextItem> items;
  for (int i = 0; i < 50000; ++i) items.push_back(item(i % 3 ? "12" : "word", 5.0f * i, 700));
  run(state, items);
}
BENCHMARK(BM_OneLineOfFiftyThousand)->Unit(benchmark::kMillisecond);

// Numeric columns 60 apart, each with a stray two-item cluster 30 to its
// left: every stray merges, and each merge changes the pair to its left.
void BM_ManyMerges(benchmark::State& state) {
  std::vector<TextItem> items;
  for (int c = 0; c < 2000; ++c) {
    const float x = 100.0f + 90.0f * c;
    for (int r = 0; r < 12; ++r) items.push_back(item("42", x, 700.0f - 12.0f * r));
    items.push_back(item("a", x - 30, 700));
    items.push_back(item("b", x - 30, 688));
  }
  run(state, items);
}
BENCHMARK(BM_ManyMerges)->Unit(benchmark::kMillisecond);

}  // namespace
