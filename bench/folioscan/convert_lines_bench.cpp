// Line conversion on made-up documents: pages of body text with drop caps
// and short bold titles, at 500 and 1,000 pages (time should double), and
// one page of 20,000 lines where every fourth line is a drop cap and bold
// titles abound, the shape on which per-candidate scans of the whole list
// grow quadratically.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "folioscan/markdown/convert/convert.h"

namespace {

using folioscan::common::TextItem;
using folioscan::layout::TextLine;

TextLine make_line(std::uint32_t page, float y, std::string text, float size = 10, bool bold = false) {
  TextItem it;
  it.text = std::move(text);
  it.x = 72;
  it.y = y;
  // Half the font size per character: a 30-point "T" comes out 15 wide. The length is taken from
  // `it.text` because `text` has already been moved from.
  it.width = 0.5f * size * static_cast<float>(it.text.size());
  it.height = size;
  it.font_size = size;
  it.page = page;
  it.bold = bold;
  it.measured_width = true;
  it.font = bold ? "Times-Bold" : "Times-Roman";
  TextLine l;
  l.items.push_back(std::move(it));
  l.y = y;
  l.page = page;
  l.word_gap_ratio = 0.1f;
  return l;
}

// Each page holds 43 lines: two of title, 40 of body text and one drop cap, so 500 pages give
// 21,500 lines. The y values run from 760 down to 250.
std::vector<TextLine> document(std::uint32_t pages) {
  std::vector<TextLine> lines;
  for (std::uint32_t p = 1; p <= pages; ++p) {
    float y = 760;
    lines.push_back(make_line(p, y, "A Short Bold Title", 10, true));
    lines.push_back(make_line(p, y -= 12, "Over Two Lines", 10, true));
    y -= 30;
    for (int i = 0; i < 40; ++i, y -= 12) {
      lines.push_back(make_line(p, y, (i == 0 ? "he" : "The") + std::string(" body text of line ") + std::to_string(i) +
                                          " runs on with a few more words."));
      // The drop cap follows its body line in the list although it sits higher: "he" is at 718,
      // the "T" at 723.
      if (i == 0) lines.push_back(make_line(p, y + 5, "T", 30));
    }
  }
  return lines;
}

std::vector<TextLine> crowded_page() {
  std::vector<TextLine> lines;
  // Each round moves down 36, so y ends at -160000, far below any real page.
  float y = 20000;
  for (int i = 0; i < 5000; ++i) {
    lines.push_back(make_line(1, y -= 12, "he text of a paragraph that starts small"));
    lines.push_back(make_line(1, y + 5, "T", 30));
    lines.push_back(make_line(1, y -= 12, "Bold Title Words", 10, true));
    lines.push_back(make_line(1, y -= 12, "More Bold Words", 10, true));
  }
  return lines;
}

void run(benchmark::State& state, const std::vector<TextLine>& lines) {
  folioscan::markdown::MarkdownOptions options;
  // Equals the default size in `make_line`, so body and bold titles are at the base size and a
  // drop cap is three times it.
  options.base_font_size = 10;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        folioscan::markdown::convert::lines_to_markdown(lines, options, {}, {}, {}, {}, nullptr));
  }
  // Counted in lines, so the rate stays level from 500 to 1,000 pages when time doubles with the
  // input.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}

// The document is built as an argument, before the timed loop in `run` starts.
void BM_LinesToMarkdownPages(benchmark::State& state) { run(state, document(static_cast<std::uint32_t>(state.range(0)))); }
BENCHMARK(BM_LinesToMarkdownPages)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_LinesToMarkdownCrowdedPage(benchmark::State& state) { run(state, crowded_page()); }
BENCHMARK(BM_LinesToMarkdownCrowdedPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
