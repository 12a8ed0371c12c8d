// The document font scan per page on the shared corpus, against poppler's
// pdffonts on the same files (a process per file, as a user would run it).
// Time per page is the benchmark's time divided by the "pages" counter, which
// the "sec_per_page" counter gives directly. FOLIOSCAN_CORPUS overrides the
// corpus folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "folioscan/fonts/font_metrics.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/fonts/font_style.h"
#include "folioscan/fonts/shown_text.h"
#include "folioscan/pdf/document.h"

namespace {

struct CorpusFile {
  std::string path;
  std::size_t pages;
};

const std::vector<CorpusFile>& corpus() {
  static const std::vector<CorpusFile> files = [] {
    std::vector<CorpusFile> out;
    const char* env = std::getenv("FOLIOSCAN_CORPUS");
    std::filesystem::path root = env ? env : FOLIOSCAN_CORPUS_DIR;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().extension() != ".pdf") continue;
      auto doc = folioscan::pdf::Document::open_file(it->path());
      if (!doc.ok()) continue;  // the empty and the encrypted file
      auto pages = doc->pages();
      if (!pages.ok() || pages->empty()) continue;
      out.push_back({it->path().string(), pages->size()});
    }
    return out;
  }();
  return files;
}

std::size_t total_pages() {
  std::size_t n = 0;
  for (const auto& f : corpus()) n += f.pages;
  return n;
}

void BM_FolioscanFontScan(benchmark::State& state) {
  std::size_t fonts = 0;
  for (auto _ : state) {
    for (const auto& f : corpus()) {
      auto doc = folioscan::pdf::Document::open_file(f.path);
      if (!doc.ok()) continue;
      auto maps = folioscan::fonts::tounicode::scan_document_char_maps(*doc);
      fonts += maps.size();
      benchmark::DoNotOptimize(maps);
    }
  }
  state.counters["pages"] = static_cast<double>(total_pages());
  state.counters["sec_per_page"] = benchmark::Counter(
      static_cast<double>(total_pages()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(fonts);
}
BENCHMARK(BM_FolioscanFontScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the interpreter adds per page after the scan: the font tables, widths
// and styles of every page's resources, with one program cache per document.
void BM_FolioscanPageFontTables(benchmark::State& state) {
  namespace xf = folioscan::fonts;
  std::size_t tables = 0;
  for (auto _ : state) {
    for (const auto& f : corpus()) {
      auto doc = folioscan::pdf::Document::open_file(f.path);
      if (!doc.ok()) continue;
      auto maps = folioscan::fonts::tounicode::scan_document_char_maps(*doc);
      auto cache = xf::new_font_program_cache();
      auto pages = doc->pages();
      if (!pages.ok()) continue;
      for (const auto& page : *pages) {
        auto fonts = doc->page_fonts(page);
        if (!fonts.ok()) continue;
        auto t = xf::build_font_tables(*fonts, maps, cache);
        auto m = xf::load_font_metrics(*fonts, cache);
        for (const auto& [name, font] : *fonts) benchmark::DoNotOptimize(xf::font_style_info(font, cache));
        tables += t.code_tables.size() + m.size();
      }
    }
  }
  state.counters["pages"] = static_cast<double>(total_pages());
  state.counters["sec_per_page"] = benchmark::Counter(
      static_cast<double>(total_pages()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(tables);
}
BENCHMARK(BM_FolioscanPageFontTables)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdffontsReference(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& f : corpus()) {
      std::string cmd = "pdffonts '" + f.path + "' >/dev/null 2>&1";
      benchmark::DoNotOptimize(std::system(cmd.c_str()));
    }
  }
  state.counters["pages"] = static_cast<double>(total_pages());
  state.counters["sec_per_page"] = benchmark::Counter(
      static_cast<double>(total_pages()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PdffontsReference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
