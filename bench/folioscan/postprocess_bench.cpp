// Post-processing of the final Markdown on made-up documents of 25 and 50 MB
// (prose with line-end hyphenation, page numbers, dot leaders, addresses,
// tables and code): the time should grow linearly with the size. A third run
// feeds one 1 MB letter run followed by "- x", the shape that backtracks
// quadratically without run-start anchoring.
//
// glibc serves blocks above its mmap threshold (at most 32 MiB) with fresh
// mappings and returns them on free, so every 50 MB copy pays its page
// faults again while 25 MB copies reuse heap pages; that alone made 50 MB
// cost three times 25 MB on a loaded machine. The threshold is raised here
// so that both sizes measure the same work.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <string>

#include "folioscan/markdown/postprocess/postprocess.h"

namespace {

std::string made_up_markdown(std::size_t bytes) {
  static const char* const kWords[] = {"the",     "analysis", "of",      "results", "shows",  "a",
                                       "marked",  "increase", "in",      "example", "values", "across",
                                       "several", "distinct", "regions", "and",     "years",  "data"};
  std::mt19937 rng(11);
  std::string out;
  out.reserve(bytes + 1024);
  std::size_t line = 0;
  while (out.size() < bytes) {
    ++line;
    if (line % 40 == 0) {
      out += "\n\n" + std::to_string(line / 40) + "\n\n";
      continue;
    }
    if (line % 97 == 0) {
      out += "| cell one | cell two , | exam- ple |\n";
      continue;
    }
    if (line % 131 == 0) {
      out += "```\nint exam- ple = 1;\n```\n";
      continue;
    }
    if (line % 53 == 0) out += "Contents entry.......... 12\n";
    for (int w = 0; w < 12; ++w) {
      out += kWords[rng() % std::size(kWords)];
      out += ' ';
    }
    if (line % 7 == 0) out += "exam- ple ";
    if (line % 11 == 0) out += "see https://example.org/page" + std::to_string(line) + ". ";
    if (line % 13 == 0) out += "well - known  ,  ";
    out += "words\n";
  }
  return out;
}

constexpr int kMmapThreshold = 512 << 20;
constexpr int kTrimThreshold = 1 << 30;

void BM_PostprocessMarkdown(benchmark::State& state) {
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  const std::string text = made_up_markdown(static_cast<std::size_t>(state.range(0)) << 20);
  folioscan::markdown::MarkdownOptions options;
  options.collapse_dot_leaders = true;
  for (auto _ : state) benchmark::DoNotOptimize(folioscan::markdown::postprocess_markdown(text, options));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PostprocessMarkdown)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_PostprocessLetterRun(benchmark::State& state) {
  const std::string text = std::string(1 << 20, 'a') + "- x";
  const folioscan::markdown::MarkdownOptions options;
  for (auto _ : state) benchmark::DoNotOptimize(folioscan::markdown::postprocess_markdown(text, options));
}
BENCHMARK(BM_PostprocessLetterRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
