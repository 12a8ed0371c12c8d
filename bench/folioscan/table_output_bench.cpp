// `folioscan tables` (every detector on every page, each table rendered as
// Markdown) against `pdftotext -layout` and `mutool draw -F txt`, one process
// per file, over ICDAR 2013 (EU) and the generated 1,000-page ruled-table
// document; each tool that is missing is skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "folioscan/bench_processes.h"
#include "folioscan/generated_documents.h"

namespace {

namespace fs = std::filesystem;
using folioscan::bench::File;

// The list is built on the first call and then shared by the three ICDAR benchmarks. A PDF whose
// page_count is 0 is left out, and if nothing is left the vector stays empty, which run_tool turns
// into a skip.
const std::vector<File>& icdar_files() {
  static const std::vector<File> out = [] {
    std::vector<File> v;
    const char* env = std::getenv("FOLIOSCAN_CORPUS");
    const fs::path dir = fs::path(env ? env : FOLIOSCAN_CORPUS_DIR) / "icdar2013-eu";
    std::error_code ec;
    // With the error_code overload a missing folder gives an end iterator instead of an exception,
    // so a machine without the corpus gets an empty list.
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".pdf")
        if (const std::size_t pages = folioscan::bench::page_count(e.path().string()); pages > 0)
          v.push_back({e.path().string(), pages});
    // Directory iteration has no defined order; sorting by path gives every tool the same sequence
    // of files from run to run.
    std::sort(v.begin(), v.end(), [](const File& a, const File& b) { return a.path < b.path; });
    return v;
  }();
  return out;
}

// The page count comes from the generator's own constant, so the document is not opened to count
// its pages. The path is asked for only when a ruled benchmark first runs.
const std::vector<File>& ruled_files() {
  static const std::vector<File> out = {
      {folioscan::bench::ruled_table_document_path(), static_cast<std::size_t>(folioscan::bench::kGeneratedPages)}};
  return out;
}

// Succeeds when the shell finds the command, since `command -v` then exits with 0. The name is
// pasted into the shell line unquoted, so it must be a plain command name, as the two literals
// below are.
bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

enum class Tool { Folioscan, Pdftotext, Mutool };

void run_tool(benchmark::State& state, Tool tool, const std::vector<File>& files) {
  if (files.empty()) {
    state.SkipWithError("no files");
    return;
  }
  switch (tool) {
    case Tool::Folioscan:
      folioscan::bench::run_files(state, files, std::string(FOLIOSCAN_BIN) + " tables ", "");
      break;
    case Tool::Pdftotext:
      if (!have("pdftotext")) return state.SkipWithError("pdftotext missing");
      // The trailing "-" sends the text to standard output; without an output name pdftotext would
      // write a .txt file beside each PDF.
      folioscan::bench::run_files(state, files, "pdftotext -layout ", " -");
      break;
    case Tool::Mutool:
      if (!have("mutool")) return state.SkipWithError("mutool missing");
      folioscan::bench::run_files(state, files, "mutool draw -q -F txt -o /dev/null ", "");
      break;
  }
}

void BM_IcdarFolioscanTables(benchmark::State& s) { run_tool(s, Tool::Folioscan, icdar_files()); }
void BM_IcdarPdftotextLayout(benchmark::State& s) { run_tool(s, Tool::Pdftotext, icdar_files()); }
void BM_IcdarMutoolText(benchmark::State& s) { run_tool(s, Tool::Mutool, icdar_files()); }
void BM_RuledFolioscanTables(benchmark::State& s) { run_tool(s, Tool::Folioscan, ruled_files()); }
void BM_RuledPdftotextLayout(benchmark::State& s) { run_tool(s, Tool::Pdftotext, ruled_files()); }
void BM_RuledMutoolText(benchmark::State& s) { run_tool(s, Tool::Mutool, ruled_files()); }

// The work happens in child processes, whose CPU time is not charged to this one, so these
// benchmarks are timed by the wall clock.
BENCHMARK(BM_IcdarFolioscanTables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IcdarPdftotextLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IcdarMutoolText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RuledFolioscanTables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RuledPdftotextLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RuledMutoolText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
