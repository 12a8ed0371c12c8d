// What `folioscan dump-items` does, on PDF bytes: open, scan the fonts' code maps,
// extract every page and write the item lines.
#include <cstdint>
#include <string>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/document.h"
#include "folioscan/item_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = folioscan;
  auto doc = fs::pdf::Document::open_bytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!doc.ok()) return 0;
  auto maps = fs::fonts::tounicode::scan_document_char_maps(*doc);
  fs::extractor::DriverOptions options;
  options.extraction.collect_glyph_records = true;
  auto extracted = fs::extractor::extract_page_text(*doc, maps, options);
  if (!extracted.ok()) return 0;
  std::string out;
  for (const auto& item : extracted->items) fs::cli::append_item_line(out, item);
  return 0;
}
