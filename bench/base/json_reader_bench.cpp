// Throughput of the strict pull reader against nlohmann's parser and simdjson
// on a generated document shaped like patent records: many small objects with
// texts (some non-ASCII, some escaped), integers, floats and short lists.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "base/json/json_value_reader.h"
#include "base/json/pull_reader.h"

namespace {

constexpr int kRecords = 20000;

std::string make_document() {
  // The seed is fixed and the standard defines mt19937's sequence, so repeated runs of one build
  // parse the same text and their throughput can be compared.
  std::mt19937 rng(7);
  std::string doc = "[";
  for (int i = 0; i < kRecords; ++i) {
    if (i) doc += ",\n";
    // The title holds its umlaut as raw UTF-8, and the hex escape stops before the h of "hnlichem"
    // because h is no hex digit. The doubled backslashes in the abstract leave real JSON escapes
    // in the text for a reader to decode. Scores run from 0 to 99999 / 977 = 102.35, and family
    // takes a whole 32-bit draw, up to 4294967295, more than a signed 32-bit integer holds.
    doc += "{\"id\":\"EP" + std::to_string(1000000 + i) + "A1\",\"kind\":\"A1\",\"claims\":" +
           std::to_string(rng() % 40) + ",\"score\":" + std::to_string((rng() % 100000) / 977.0) +
           ",\"title\":\"Verfahren zur Herstellung von Bauteilen aus \xc3\xa4hnlichem Material\"" +
           ",\"abstract\":\"A method for \\\"joining\\\" parts, comprising steps of heating and pressing the parts "
           "together until bonded.\\nThe bond withstands 200 \\u00b0C.\"" +
           ",\"cpc\":[\"B29C65/02\",\"B29C66/71\",\"F16B11/00\"],\"legal_events\":[{\"date\":\"2021-03-04\",\"code\":\"" +
           (i % 2 ? "RAP1" : "17P") + "\"}],\"family\":" + std::to_string(rng()) + "}";
  }
  doc += "]";
  return doc;
}

const std::string& document() {
  static const std::string doc = make_document();
  return doc;
}

void set_bytes(benchmark::State& state) {
  // iterations() covers the whole run only once the loop has ended, so the benchmarks call this
  // last.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document().size()));
}

// Validation only: every byte is checked, nothing is converted.
void BM_PullReaderSkip(benchmark::State& state) {
  for (auto _ : state) {
    base::json::PullReader r(document());
    bool ok = r.skip_value().ok() && r.finish().ok();
    benchmark::DoNotOptimize(ok);
  }
  set_bytes(state);
}

// What a record reader does: walk every value, decode texts, convert numbers.
base::Result<void, base::json::ReadError> walk(base::json::PullReader& r, size_t& sink) {
  // Each call consumes one value, and peek() picks the branch. Recursion is as deep as the
  // nesting: a legal event's date is reached through array, object, array, object, string, five
  // calls.
  TRY_ASSIGN(base::json::ValueKind kind, r.peek());
  switch (kind) {
    case base::json::ValueKind::kObject:
      TRY_VOID(r.begin_object());
      // The loop is left only by returning, at the empty key or on an error, so control cannot
      // fall into the array case.
      for (;;) {
        TRY_ASSIGN(auto key, r.next_key());
        if (!key) return base::Ok();
        sink += key->size();
        TRY_VOID(walk(r, sink));
      }
    case base::json::ValueKind::kArray:
      TRY_VOID(r.begin_array());
      for (;;) {
        TRY_ASSIGN(bool more, r.next_element());
        if (!more) return base::Ok();
        TRY_VOID(walk(r, sink));
      }
    case base::json::ValueKind::kString: {
      TRY_ASSIGN(auto s, r.read_string());
      sink += s.size();
      return base::Ok();
    }
    case base::json::ValueKind::kNumber: {
      TRY_ASSIGN(auto n, r.read_number());
      sink += static_cast<size_t>(n.kind());
      return base::Ok();
    }
    case base::json::ValueKind::kBoolean:
      TRY_VOID(r.read_bool());
      return base::Ok();
    case base::json::ValueKind::kNull:
      TRY_VOID(r.read_null());
      return base::Ok();
  }
  // Every case above returns; this is reached only if kind holds none of the listed values.
  return base::Ok();
}

void BM_PullReaderWalk(benchmark::State& state) {
  for (auto _ : state) {
    base::json::PullReader r(document());
    size_t sink = 0;
    bool ok = walk(r, sink).ok() && r.finish().ok();
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(sink);
  }
  set_bytes(state);
}

void BM_ReadJsonValue(benchmark::State& state) {
  for (auto _ : state) {
    auto v = base::json::read_json_value(document());
    benchmark::DoNotOptimize(v.ok());
  }
  set_bytes(state);
}

void BM_NlohmannParse(benchmark::State& state) {
  for (auto _ : state) {
    // ordered_json keeps keys in document order. The parsed tree is destroyed inside the loop, so
    // freeing it is timed too.
    auto v = nlohmann::ordered_json::parse(document());
    benchmark::DoNotOptimize(v.size());
  }
  set_bytes(state);
}

// simdjson's DOM parse, which validates and builds its tape for the whole input.
void BM_SimdjsonDom(benchmark::State& state) {
  // The parser stays outside the loop so that its buffers are reused. simdjson may read past the
  // end of its input, hence the padded copy, made once before timing starts.
  simdjson::dom::parser parser;
  simdjson::padded_string padded(document());
  for (auto _ : state) {
    auto doc = parser.parse(padded);
    benchmark::DoNotOptimize(doc.error());
  }
  set_bytes(state);
}

BENCHMARK(BM_PullReaderSkip);
BENCHMARK(BM_PullReaderWalk);
BENCHMARK(BM_ReadJsonValue);
BENCHMARK(BM_NlohmannParse);
BENCHMARK(BM_SimdjsonDom);

}  // namespace
