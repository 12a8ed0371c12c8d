// The page classification's content scan, in this process: bytes per second
// over generated content streams (text objects, paths, images, a form drawn
// many times, a tiling pattern), and over hostile ones (deep state stacks
// full of clip text, long digit runs). The scan should run at memory speed,
// well above the rate a page's text extraction reads content.
#include <benchmark/benchmark.h>

#include <string>

#include "folioscan/detector/content_scan.h"

namespace {

namespace cs = folioscan::detector::content_scan;

std::string object(int n, const std::string& body) { return std::to_string(n) + " 0 obj\n" + body + "\nendobj\n"; }

std::string stream(int n, const std::string& dict, const std::string& data) {
  return object(n, "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
}

folioscan::pdf::Document resources_document() {
  std::string pdf = "%PDF-1.7\n";
  pdf += object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf += object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf += object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 4 0 R >>");
  pdf += object(4, "<< /XObject << /Im0 5 0 R /Fm0 6 0 R >> /Pattern << /P0 7 0 R >> >>");
  pdf += stream(5, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\xFF");
  pdf += stream(6, "/Subtype /Form /BBox [0 0 100 20]", "BT /F1 9 Tf 2 5 Td (Logo) Tj ET 0 0 100 20 re S");
  pdf += stream(7, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", "/Im0 Do");
  pdf += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
  return std::move(folioscan::pdf::Document::open_bytes(pdf)).value();
}

std::string ordinary_content() {
  std::string s = "q 612 0 0 792 0 0 cm /Im0 Do Q\n";
  for (int i = 0; i < 20000; ++i) {
    s += "BT /F1 10 Tf 72 " + std::to_string(700 - i % 600) + " Td 3 Tr (Line of body text number " +
         std::to_string(i) + ") Tj [(Kern) -20 (ed)] TJ ET\n";
    s += "72 " + std::to_string(i % 700) + " m 540 " + std::to_string(i % 700) + " l S 10 10 50 50 re f\n";
    if (i % 100 == 0) s += "q 1 0 0 1 400 40 cm /Fm0 Do Q /Pattern cs /P0 scn 0 0 5 5 re f 0 g\n";
  }
  return s;
}

std::string hostile_content() {
  std::string s;
  for (int level = 0; level < 255; ++level) {
    s += "q ";
    for (int i = 0; i < 256; ++i) s += "BT /F1 1 Tf 5000 5000 Td 7 Tr (x) Tj ET ";
  }
  for (int i = 0; i < 2000; ++i) s += "0 0 1 1 re f ";
  s += std::string(1 << 20, '7') + " Tr";
  return s;
}

void scan_bytes(benchmark::State& state, const std::string& content) {
  const auto doc = resources_document();
  cs::ResourceList resources{*doc.object({4, 0})};
  for (auto _ : state) {
    cs::ShownBytes shown;
    cs::FontNames fonts;
    cs::ContentScanState st(doc, cs::default_page_box(), true);
    benchmark::DoNotOptimize(cs::scan_content_stream(content, st, resources, shown, fonts));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(content.size()));
}

void BM_OrdinaryPage(benchmark::State& state) { scan_bytes(state, ordinary_content()); }
void BM_HostilePage(benchmark::State& state) { scan_bytes(state, hostile_content()); }

BENCHMARK(BM_OrdinaryPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostilePage)->Unit(benchmark::kMillisecond);

}  // namespace
