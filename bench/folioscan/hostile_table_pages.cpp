// Hostile one-page PDFs for the table detectors, each as a whole process
// (wall time per iteration, peak memory as a counter):
//   - 50,000 rectangles in 25 touching clusters of 2,000, every width distinct
//     (the bar-chart test judges each thickness);
//   - 970 very large overlapping squares (the clustering's bucket grid);
//   - 60,000 horizontal rules in 20,000 stacks of three, each stack with a
//     line of text (the rule stacks of the line detector).
// Each runs through `dump-items --tables` and through `convert`.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folioscan/bench_processes.h"
#include "folioscan/generated_documents.h"

namespace {

using folioscan::bench::peak_kib;

constexpr int kClusters = 25, kClusterRows = 50, kClusterColumns = 40;  // 50,000 rects
constexpr int kSquares = 970;
constexpr int kStacks = 20000;

std::string one_page_pdf(const std::string& content, float width, float height) {
  const std::string media = std::to_string(static_cast<int>(width)) + " " + std::to_string(static_cast<int>(height));
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + media +
          "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  return folioscan::bench::pdf_file(objects);
}

std::string write_temp(const std::string& name, const std::string& bytes) {
  const auto path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string distinct_width_clusters_pdf() {
  std::string content;
  char buf[96];
  for (int k = 0; k < kClusters; ++k) {
    const float ox = 20.0f + static_cast<float>(k % 5) * 900.0f, oy = 20.0f + static_cast<float>(k / 5) * 900.0f;
    for (int r = 0; r < kClusterRows; ++r) {
      float x = ox;
      for (int c = 0; c < kClusterColumns; ++c) {
        const int i = (k * kClusterRows + r) * kClusterColumns + c;
        const float w = 10.0f + static_cast<float>(i) * 0.0001f, h = 8.0f + static_cast<float>(i % 5);
        std::snprintf(buf, sizeof buf, "%.4f %.2f %.4f %.2f re f\n", x, oy + static_cast<float>(r) * 14.0f, w, h);
        content += buf;
        x += w + 1.0f;
      }
    }
  }
  return write_temp("folioscan-bar-clusters.pdf", one_page_pdf(content, 4600, 4600));
}

std::string large_squares_pdf() {
  std::string content;
  for (int i = 0; i < kSquares; ++i)
    content += std::to_string(i * 3) + " " + std::to_string(i * 2) + " 4000 4000 re f\n";
  return write_temp("folioscan-large-squares.pdf", one_page_pdf(content, 8000, 8000));
}

std::string rule_stacks_pdf() {
  // Three rules 10 and 12 points apart, a text line between the upper two,
  // and 40 empty points to the next stack, which cut the stacks apart.
  constexpr float kPitch = 62.0f;
  const float height = static_cast<float>(kStacks) * kPitch + 100.0f;
  std::string content = "0.5 w\n";
  char buf[160];
  for (int s = 0; s < kStacks; ++s) {
    const float y = height - 50.0f - static_cast<float>(s) * kPitch;
    std::snprintf(buf, sizeof buf, "50 %.0f m 350 %.0f l S 50 %.0f m 350 %.0f l S 50 %.0f m 350 %.0f l S\n", y, y,
                  y - 10, y - 10, y - 22, y - 22);
    content += buf;
    std::snprintf(buf, sizeof buf, "BT /F1 8 Tf 60 %.0f Td (Item %d) Tj 200 0 Td (%d) Tj ET\n", y - 8, s, s * 7);
    content += buf;
  }
  return write_temp("folioscan-rule-stacks.pdf", one_page_pdf(content, 400, height));
}

void run_process(benchmark::State& state, const std::string& pdf, const std::vector<std::string>& tail) {
  std::vector<std::string> argv = {FOLIOSCAN_BIN};
  argv.insert(argv.end(), tail.begin(), tail.end());
  argv.insert(argv.begin() + 2, pdf);
  double kib = 0;
  for (auto _ : state) kib = peak_kib(argv);
  state.counters["peak_MiB"] = kib / 1024;
}

void BM_HostileBarClusters(benchmark::State& state) {
  const auto pdf = distinct_width_clusters_pdf();
  run_process(state, pdf, state.range(0) ? std::vector<std::string>{"convert", "-o", "/dev/null"}
                                         : std::vector<std::string>{"dump-items", "--tables=rects"});
  std::filesystem::remove(pdf);
}
BENCHMARK(BM_HostileBarClusters)->ArgName("convert")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HostileLargeSquares(benchmark::State& state) {
  const auto pdf = large_squares_pdf();
  run_process(state, pdf, state.range(0) ? std::vector<std::string>{"convert", "-o", "/dev/null"}
                                         : std::vector<std::string>{"dump-items", "--tables"});
  std::filesystem::remove(pdf);
}
BENCHMARK(BM_HostileLargeSquares)->ArgName("convert")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HostileRuleStacks(benchmark::State& state) {
  const auto pdf = rule_stacks_pdf();
  run_process(state, pdf, state.range(0) ? std::vector<std::string>{"convert", "-o", "/dev/null"}
                                         : std::vector<std::string>{"dump-items", "--tables"});
  std::filesystem::remove(pdf);
}
BENCHMARK(BM_HostileRuleStacks)->ArgName("convert")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
