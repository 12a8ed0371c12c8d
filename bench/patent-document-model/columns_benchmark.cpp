// The cost of a document's column cells against the cost of reading it: the
// twenty-one cells of a document already read, and the reading of the same text,
// at 10 KB to 1 MB. Both are warm loops in one process; MB/s are of the
// document's JSON text in both.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "document_generator.h"
#include "patent-document-model/columns/patent_columns.h"
#include "patent-document-model/parse_patent_document.h"

namespace {

namespace pdm = patent_document_model;

const std::string& document(size_t bytes) {
  static std::map<size_t, std::string> cache;  // benchmark set-up only, single-threaded
  auto it = cache.find(bytes);
  if (it == cache.end()) {
    it = cache.emplace(bytes, patent_document_bench::generate_column_document(bytes, "EP1234567A1")).first;
  }
  return it->second;
}

void set_throughput(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_ReadDocument(benchmark::State& state) {
  const std::string& text = document(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto result = pdm::parse_patent_document(text);
    if (!result.ok()) state.SkipWithError("generated document does not read");
    benchmark::DoNotOptimize(result);
  }
  set_throughput(state, text);
}

void BM_ColumnCells(benchmark::State& state) {
  const std::string& text = document(static_cast<size_t>(state.range(0)));
  auto read = pdm::parse_patent_document(text);
  if (!read.ok()) {
    state.SkipWithError("generated document does not read");
    return;
  }
  for (auto _ : state) {
    auto cells = pdm::columns::column_cells(read.value(), pdm::columns::PATENT_COLUMNS);
    benchmark::DoNotOptimize(cells);
  }
  set_throughput(state, text);
}

constexpr int64_t kSmallest = 10 << 10;
constexpr int64_t kLargest = 1 << 20;

BENCHMARK(BM_ReadDocument)->RangeMultiplier(10)->Range(kSmallest, kLargest);
BENCHMARK(BM_ColumnCells)->RangeMultiplier(10)->Range(kSmallest, kLargest);

}  // namespace
