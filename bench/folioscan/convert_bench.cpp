// The whole converter: `folioscan convert` against `pdftotext`, `pdftotext
// -layout` and `mutool draw -F txt`, one process per file over the shared corpus and the three
// generated 1,000-page documents; the peak memory of `convert` on each
// generated document; and, in this process, the share of the Markdown stage
// (tables, layout of the leftover text, conversion) in converting each
// generated document page by page after one extraction. Per-set figures and
// the files slowest against pdftotext: bench/folioscan/convert_ratios.py.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "folioscan/bench_processes.h"
#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/generated_documents.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/render_pages.h"
#include "folioscan/pdf/document.h"

namespace {

using folioscan::bench::generated_documents;
using folioscan::bench::peak_kib;
using folioscan::bench::run_all;

void BM_Convert(benchmark::State& state) { run_all(state, std::string(FOLIOSCAN_BIN) + " convert ", ""); }
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Pdftotext(benchmark::State& state) { run_all(state, "pdftotext ", " -"); }
BENCHMARK(BM_Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PdftotextLayout(benchmark::State& state) { run_all(state, "pdftotext -layout ", " -"); }
BENCHMARK(BM_PdftotextLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MutoolText(benchmark::State& state) { run_all(state, "mutool draw -F txt -o /dev/null ", ""); }
BENCHMARK(BM_MutoolText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Arg: which generated document (0 text lines, 1 ruled tables, 2 form pages).
void BM_PeakMemoryConvert(benchmark::State& state) {
  const std::string& doc = generated_documents().at(static_cast<std::size_t>(state.range(0)));
  double items = 0, convert = 0;
  for (auto _ : state) {
    items = peak_kib({FOLIOSCAN_BIN, "dump-items", doc});
    convert = peak_kib({FOLIOSCAN_BIN, "convert", doc});
  }
  state.counters["dump_items_MiB"] = items / 1024;
  state.counters["convert_MiB"] = convert / 1024;
}
BENCHMARK(BM_PeakMemoryConvert)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Extraction once, then every page through the Markdown stage; the counter
// is the stage's share of both.
void BM_MarkdownStageShare(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string& path = generated_documents().at(static_cast<std::size_t>(state.range(0)));
  double extract_s = 0, markdown_s = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto doc = folioscan::pdf::Document::open_file(path);
    if (!doc.ok()) {
      state.SkipWithError("cannot open the generated document");
      return;
    }
    auto maps = folioscan::fonts::tounicode::scan_document_char_maps(*doc);
    auto ex = folioscan::extractor::extract_page_text(*doc, maps, {});
    if (!ex.ok()) {
      state.SkipWithError("extraction failed");
      return;
    }
    const auto t1 = Clock::now();
    const auto charts = folioscan::markdown::chart_regions_by_page(ex->items, ex->rects, ex->lines);
    const float base = folioscan::markdown::analysis::font_size_stats(ex->items).body_size;
    std::map<std::uint32_t, std::vector<folioscan::common::TextItem>> pages;
    for (const auto& it : ex->items) pages[it.page].push_back(it);
    std::map<std::uint32_t, std::vector<folioscan::common::PageRect>> rects;
    std::map<std::uint32_t, std::vector<folioscan::common::PageLine>> lines;
    for (const auto& r : ex->rects) rects[r.page].push_back(r);
    for (const auto& l : ex->lines) lines[l.page].push_back(l);
    std::size_t bytes = 0;
    for (auto& [page, items] : pages) {
      folioscan::markdown::RenderContext context;
      context.chart_regions.emplace();
      if (auto c = charts.find(page); c != charts.end()) (*context.chart_regions)[page] = c->second;
      context.last_page = static_cast<std::uint32_t>(pages.size());
      bytes += folioscan::markdown::render_pages(std::move(items), folioscan::markdown::converter_markdown_options(base),
                                                 rects[page], lines[page], context)
                   .size();
    }
    benchmark::DoNotOptimize(bytes);
    const auto t2 = Clock::now();
    extract_s += std::chrono::duration<double>(t1 - t0).count();
    markdown_s += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["markdown_share"] = markdown_s / (extract_s + markdown_s);
}
BENCHMARK(BM_MarkdownStageShare)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
