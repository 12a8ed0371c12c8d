// The rectangle table detector: `folioscan dump-items --tables` against plain
// `dump-items`, one process per file over the shared corpus and the three
// generated 1,000-page documents; and a page of 60,000 touching rectangles,
// both through the detector in this process and as a whole `dump-items
// --tables` process (time and peak memory).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folioscan/bench_processes.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace {

using folioscan::bench::peak_kib;
using folioscan::bench::run_all;
namespace dr = folioscan::tables::detect_rects;

// With kCell the grid spans 300 * 10 = 3000 by 200 * 10 = 2000 points. The MediaBox and the "10 10
// re" operators in touching_rects_pdf repeat these numbers as text, so change them together.
constexpr int kGridColumns = 300, kGridRows = 200;  // 60,000 rects
constexpr float kCell = 10;

void BM_DumpItems(benchmark::State& state) { run_all(state, std::string(FOLIOSCAN_BIN) + " dump-items ", ""); }
BENCHMARK(BM_DumpItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DumpItemsTables(benchmark::State& state) {
  run_all(state, std::string(FOLIOSCAN_BIN) + " dump-items ", " --tables");
}
BENCHMARK(BM_DumpItemsTables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Neighbours share an edge exactly: column 0 ends at x = 10, where column 1 begins. The last
// rectangle starts at (2990, 1990).
std::vector<folioscan::common::PageRect> touching_rects() {
  std::vector<folioscan::common::PageRect> rects;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridColumns; ++c) rects.push_back({kCell * c, kCell * r, kCell, kCell, 1});
  return rects;
}

void BM_TouchingRectsInProcess(benchmark::State& state) {
  const auto rects = touching_rects();
  for (auto _ : state) {
    // The item list is empty, so only rectangles reach the detector; the final 1 matches the page
    // number stored in each of them.
    auto r = dr::detect_rect_tables({}, rects, 1);
    benchmark::DoNotOptimize(r.tables.data());
  }
}
BENCHMARK(BM_TouchingRectsInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A one-page PDF drawing the same grid.
std::string touching_rects_pdf() {
  const auto path = (std::filesystem::temp_directory_path() / "folioscan-touching-rects.pdf").string();
  std::string content;
  for (const auto& r : touching_rects())
    content += std::to_string(static_cast<int>(r.x)) + " " + std::to_string(static_cast<int>(r.y)) + " 10 10 re f\n";
  // Position decides the object number: objects[i] is written as object i + 1, and the "2 0 R"
  // style references rely on that order. Length counts the content alone, without the line feeds
  // that set it off from the stream keywords.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 3000 2000] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it is the byte position of its "N 0 obj" line; the
    // first is 9, the length of the header line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // Five entries are the free entry 0 plus the four objects. Another object would change this
  // count and the trailer's Size.
  out += "xref\n0 5\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char line[32];
    // A classic xref entry is exactly 20 bytes: ten digits, a space, five digits, a space, the
    // letter, a space and the line feed.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  // The temporary stream closes at the end of this statement, so the file is written out before
  // its path is returned. Binary mode keeps line feeds as single bytes, which the recorded offsets
  // assume.
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

void BM_TouchingRectsProcess(benchmark::State& state) {
  const auto pdf = touching_rects_pdf();
  double kib = 0;
  // Each pass overwrites the figure, so the counter shows the peak of the last process. Writing
  // and removing the PDF stay outside the timed loop.
  for (auto _ : state) kib = peak_kib({FOLIOSCAN_BIN, "dump-items", pdf, "--tables"});
  state.counters["peak_MiB"] = kib / 1024;
  std::filesystem::remove(pdf);
}
BENCHMARK(BM_TouchingRectsProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
