// `folioscan dump-items` over the shared corpus and three generated 1,000-page
// documents of different kinds, against poppler's pdftotext and MuPDF's
// `mutool draw -F txt` on the same files, a process per file as a user runs
// them; and the peak memory of each on the 1,000-page text document. Pages per
// second are the "pages" counter over the benchmark's time.
#include <benchmark/benchmark.h>

#include <string>

#include "folioscan/bench_processes.h"
#include "folioscan/generated_documents.h"

namespace {

using folioscan::bench::generated_document;
using folioscan::bench::peak_kib;
using folioscan::bench::run_all;

void BM_FolioscanDumpItems(benchmark::State& state) { run_all(state, std::string(FOLIOSCAN_BIN) + " dump-items ", ""); }
BENCHMARK(BM_FolioscanDumpItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PdftotextReference(benchmark::State& state) { run_all(state, "pdftotext ", " -"); }
BENCHMARK(BM_PdftotextReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MutoolTextReference(benchmark::State& state) { run_all(state, "mutool draw -F txt -o /dev/null ", ""); }
BENCHMARK(BM_MutoolTextReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PeakMemory1000Pages(benchmark::State& state) {
  double folioscan = 0, pdftotext = 0, mutool = 0;
  for (auto _ : state) {
    folioscan = peak_kib({FOLIOSCAN_BIN, "dump-items", generated_document()});
    pdftotext = peak_kib({"pdftotext", generated_document(), "-"});
    mutool = peak_kib({"mutool", "draw", "-F", "txt", "-o", "/dev/null", generated_document()});
  }
  state.counters["folioscan_peak_MiB"] = folioscan / 1024;
  state.counters["pdftotext_peak_MiB"] = pdftotext / 1024;
  state.counters["mutool_peak_MiB"] = mutool / 1024;
}
BENCHMARK(BM_PeakMemory1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
