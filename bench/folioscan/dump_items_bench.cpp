// `folioscan dump-items` over the shared corpus and three generated 1,000-page
// documents of different kinds, against poppler's pdftotext and MuPDF's
// `mutool draw -F txt` on the same files, a process per file as a user runs
// them; and the peak memory of each on the 1,000-page text document. Pages per
// second are the "pages" counter over the benchmark's time. A last case takes a
// small hostile file whose one content stream piles thousands of operands before
// each operator: time and peak memory of both programs on it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "folioscan/bench_processes.h"
#include "folioscan/generated_documents.h"

namespace {

using folioscan::bench::generated_document;
using folioscan::bench::operand_pile_document;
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

// Peak memory of one run of each program on the operand pile.
void BM_OperandPile(benchmark::State& state) {
  double folioscan = 0, pdftotext = 0;
  for (auto _ : state) {
    folioscan = peak_kib({FOLIOSCAN_BIN, "dump-items", operand_pile_document()});
    pdftotext = peak_kib({"pdftotext", operand_pile_document(), "-"});
  }
  state.counters["file_KiB"] = static_cast<double>(std::filesystem::file_size(operand_pile_document())) / 1024;
  state.counters["folioscan_peak_MiB"] = folioscan / 1024;
  state.counters["pdftotext_peak_MiB"] = pdftotext / 1024;
}
BENCHMARK(BM_OperandPile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_OperandPileFolioscanTime(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(peak_kib({FOLIOSCAN_BIN, "dump-items", operand_pile_document()}));
}
BENCHMARK(BM_OperandPileFolioscanTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OperandPilePdftotextTime(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(peak_kib({"pdftotext", operand_pile_document(), "-"}));
}
BENCHMARK(BM_OperandPilePdftotextTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
