// The borderless table detector on two hostile pages, in this process: a
// table of 10,000 rows (three aligned columns, rows 12 points apart) and one
// line of 50,000 words. Each should finish well under a second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/format.h"

namespace {

namespace dh = folioscan::tables::detect_heuristic;
using folioscan::common::TextItem;

// Builds synthetic text items and times table detection together with the Markdown rendering of
// whatever is found. The items are made once, as the argument to run(), so only detection and
// rendering are timed. No PDF is parsed, so positions and sizes come wholly from word() and the
// two builders.
constexpr int kTallRows = 10000;
constexpr int kLongLineItems = 50000;
constexpr float kRowPitch = 12.0f;
constexpr float kBodySize = 10.0f;
constexpr float kTextWidth = 468.0f;

TextItem word(std::string text, float x, float y) {
  TextItem it;
  // Half the font size per character, so "Item12" is 30 points wide. Taken before the text is
  // moved from, as its size is unspecified afterwards.
  it.width = 5.0f * static_cast<float>(text.size());
  it.text = std::move(text);
  it.x = x, it.y = y, it.height = kBodySize, it.font_size = kBodySize;
  it.page = 1;
  return it;
}

std::vector<TextItem> tall_table() {
  std::vector<TextItem> items;
  items.reserve(3 * kTallRows);
  for (int r = 0; r < kTallRows; ++r) {
    // Counts down from 120000 for the first row to 12 for the last, so the items come in reading
    // order with y growing upwards.
    const float y = kRowPitch * static_cast<float>(kTallRows - r);
    items.push_back(word("Item" + std::to_string(r), 72, y));
    items.push_back(word(std::to_string(r * 7 % 1000), 250, y));
    items.push_back(word(std::to_string(r * 13 % 10000), 400, y));
  }
  return items;
}

std::vector<TextItem> long_line() {
  std::vector<TextItem> items;
  items.reserve(kLongLineItems);
  // Words start 30 points apart and are 10 or 15 wide, which leaves even gaps of 20 or 15. The
  // last starts at 1,499,970, still exact in a float.
  for (int i = 0; i < kLongLineItems; ++i) items.push_back(word("w" + std::to_string(i % 100), 30.0f * i, 700));
  return items;
}

void run(benchmark::State& state, const std::vector<TextItem>& items) {
  std::size_t tables = 0, bytes = 0;
  for (auto _ : state) {
    const auto found = dh::detect_heuristic_tables(items, kBodySize, false, kTextWidth);
    tables = found.size();
    // Rendering is part of the measured work; the byte total only gives DoNotOptimize a result
    // that depends on it.
    for (const auto& t : found) bytes += folioscan::tables::format::table_to_markdown(t).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["items"] = static_cast<double>(items.size());
  state.counters["tables"] = static_cast<double>(tables);
}

void BM_BorderlessTallTable(benchmark::State& state) { run(state, tall_table()); }
void BM_BorderlessLongLine(benchmark::State& state) { run(state, long_line()); }

BENCHMARK(BM_BorderlessTallTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BorderlessLongLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
