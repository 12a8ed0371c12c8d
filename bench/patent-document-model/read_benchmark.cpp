// MB/s reading generated patent documents of 10 KB to 10 MB: the patent
// document reader (straight into the record), against simdjson parsing only
// (the upper bound) and nlohmann-json parsing to a tree, on the same texts.
// A fourth figure copies a document that has been read: the same records,
// texts and lists allocated at their exact sizes and freed again, with no
// reading at all, which is the least any reader of these records can take.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <string>

#include "document_generator.h"
#include "patent-document-model/parse_patent_document.h"

namespace {

// The C library's allocator gives memory back to the system when the top of
// its heap is free past a threshold, and moves that threshold (and the size
// from which blocks are mapped on their own) as blocks come and go. Left
// alone, whether a 10 MB tree is built in fresh pages each round then
// depends on which benchmark ran before it: the same reading measured ten
// times slower after the small sizes than when run alone. Fixed thresholds,
// set once before any benchmark and the same for all three readers, make
// the rounds measure what a process that keeps reading documents sees.
constexpr int kMapThresholdBytes = 32 << 20;
constexpr int kTrimThresholdBytes = 256 << 20;
[[maybe_unused]] const bool kAllocatorFixed = [] {
  mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
  mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
  return true;
}();

const std::string& document(size_t bytes) {
  static std::map<size_t, std::string> cache;  // benchmark set-up only, single-threaded
  auto it = cache.find(bytes);
  if (it == cache.end()) it = cache.emplace(bytes, patent_document_bench::generate_document(bytes)).first;
  return it->second;
}

void set_throughput(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_PatentDocumentReader(benchmark::State& state) {
  const std::string& text = document(static_cast<size_t>(state.range(0)));
  if (!patent_document_model::parse_patent_document(text).ok()) {
    state.SkipWithError("generated document does not read");
    return;
  }
  for (auto _ : state) {
    auto result = patent_document_model::parse_patent_document(text);
    benchmark::DoNotOptimize(result);
  }
  set_throughput(state, text);
}

void BM_PatentDocumentCopy(benchmark::State& state) {
  const std::string& text = document(static_cast<size_t>(state.range(0)));
  auto read = patent_document_model::parse_patent_document(text);
  if (!read.ok()) {
    state.SkipWithError("generated document does not read");
    return;
  }
  const patent_document_model::PatentDocument& original = read.value();
  for (auto _ : state) {
    auto copy = std::make_unique<patent_document_model::PatentDocument>(original);
    benchmark::DoNotOptimize(copy.get());
  }
  set_throughput(state, text);
}

void BM_SimdjsonParse(benchmark::State& state) {
  const std::string& text = document(static_cast<size_t>(state.range(0)));
  simdjson::dom::parser parser;
  simdjson::padded_string padded(text);
  for (auto _ : state) {
    auto element = parser.parse(padded);
    if (element.error()) state.SkipWithError("simdjson refused the document");
    benchmark::DoNotOptimize(element);
  }
  set_throughput(state, text);
}

void BM_NlohmannTree(benchmark::State& state) {
  const std::string& text = document(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto tree = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(tree);
  }
  set_throughput(state, text);
}

constexpr int64_t kSmallest = 10 << 10;
constexpr int64_t kLargest = 10 << 20;

BENCHMARK(BM_PatentDocumentReader)->RangeMultiplier(10)->Range(kSmallest, kLargest);
BENCHMARK(BM_PatentDocumentCopy)->RangeMultiplier(10)->Range(kSmallest, kLargest);
BENCHMARK(BM_SimdjsonParse)->RangeMultiplier(10)->Range(kSmallest, kLargest);
BENCHMARK(BM_NlohmannTree)->RangeMultiplier(10)->Range(kSmallest, kLargest);

}  // namespace
