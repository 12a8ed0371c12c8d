// OCR of one A4 page at 300 dpi, and of a page cut into strips as the interface sends
// it. Reference: the tesseract command line on the same PNG (a whole process, model
// load included), against our recognition with a freshly loaded engine (also model
// load included); strips with pooled engines against a fresh engine per strip.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/ocr/engine_pool.h"
#include "commands/ocr/png_bytes.h"
#include "commands/ocr/ocr_language.h"
#include "commands/ocr/recognize_image.h"

namespace {

constexpr int kPageWidth = 2480;   // A4 at 300 dpi
constexpr int kPageHeight = 3508;
constexpr int kStripHeight = 500;

std::string draw(int width, int height, int first_line) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 42);  // about 10 pt at 300 dpi
  for (int y = 80, n = first_line; y < height - 20; y += 70, ++n) {
    cairo_move_to(cr, 150, y);
    const std::string line = std::to_string(n) + ". A charging coil wound about a ferrite core, wherein the coil is "
                                                 "coupled to a rectifier";
    cairo_show_text(cr, line.c_str());
  }
  std::string png = testing_ocr::png_bytes(surface);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return png;
}

const std::string& page() {
  static const std::string png = draw(kPageWidth, kPageHeight, 1);
  return png;
}

void BM_PageTesseractCli(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "vantrelo-ocr-bench-page.png";
  std::ofstream(path, std::ios::binary) << page();
  const std::string command = "tesseract " + path.string() + " - -l eng >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("tesseract failed");
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_PageTesseractCli)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PageFreshEngine(benchmark::State& state) {
  for (auto _ : state) {
    commands::ocr::EnginePool pool(commands::ocr::tessdata_dir());  // empty: the model loads every time
    auto r = commands::ocr::recognize_image(page(), {"en"}, pool);
    if (!r.ok()) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PageFreshEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<std::string> strips() {
  std::vector<std::string> out;
  for (int y = 0, n = 1; y < kPageHeight; y += kStripHeight, n += kStripHeight / 70) {
    out.push_back(draw(kPageWidth, std::min(kStripHeight, kPageHeight - y), n));
  }
  return out;
}

void BM_StripsPooledEngines(benchmark::State& state) {
  const auto images = strips();
  commands::ocr::EnginePool pool(commands::ocr::tessdata_dir());
  for (auto _ : state) {
    for (const auto& image : images) {
      auto r = commands::ocr::recognize_image(image, {"en"}, pool);
      if (!r.ok()) state.SkipWithError(r.error().c_str());
    }
  }
}
BENCHMARK(BM_StripsPooledEngines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StripsFreshEngineEach(benchmark::State& state) {
  const auto images = strips();
  for (auto _ : state) {
    for (const auto& image : images) {
      commands::ocr::EnginePool pool(commands::ocr::tessdata_dir());
      auto r = commands::ocr::recognize_image(image, {"en"}, pool);
      if (!r.ok()) state.SkipWithError(r.error().c_str());
    }
  }
}
BENCHMARK(BM_StripsFreshEngineEach)->Unit(benchmark::kMillisecond)->Iterations(3);

// Processor time of one A4 page, all threads of the process: our recognition with a
// pooled engine (the model loaded before timing), and the tesseract command line as a
// child process with OpenMP's threads free and limited to one.
double cpu_seconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_PageProcessorTime(benchmark::State& state) {
  commands::ocr::EnginePool pool(commands::ocr::tessdata_dir());
  (void)commands::ocr::recognize_image(page(), {"en"}, pool);  // loads the model
  const double before = cpu_seconds(RUSAGE_SELF);
  for (auto _ : state) {
    auto r = commands::ocr::recognize_image(page(), {"en"}, pool);
    if (!r.ok()) state.SkipWithError(r.error().c_str());
  }
  state.counters["cpu_s_per_page"] = (cpu_seconds(RUSAGE_SELF) - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PageProcessorTime)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PageProcessorTimeTesseractCli(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "vantrelo-ocr-bench-cpu-page.png";
  std::ofstream(path, std::ios::binary) << page();
  const std::string limit = state.range(0) ? "OMP_THREAD_LIMIT=1 " : "";
  const std::string command = "env -u OMP_THREAD_LIMIT " + limit + "tesseract " + path.string() + " - -l eng >/dev/null 2>&1";
  const double before = cpu_seconds(RUSAGE_CHILDREN);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("tesseract failed");
  }
  state.counters["cpu_s_per_page"] = (cpu_seconds(RUSAGE_CHILDREN) - before) / static_cast<double>(state.iterations());
  std::filesystem::remove(path);
}
BENCHMARK(BM_PageProcessorTimeTesseractCli)->ArgName("omp_limit_1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
    ->Iterations(3)->UseRealTime();

}  // namespace
