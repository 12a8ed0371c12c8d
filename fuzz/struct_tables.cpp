// Tables from a tagged PDF's structure tree, on PDF bytes: read the tree with
// its roles, extract the pages with named marked content, and match every
// page's tables to its items.
#include <cstdint>
#include <string>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/document.h"
#include "folioscan/tables/detect_struct/detect_struct.h"
#include "folioscan/tables/detect_struct/struct_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = folioscan;
  namespace ds = folioscan::tables::detect_struct;
  auto doc = fs::pdf::Document::open_bytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!doc.ok()) return 0;
  const ds::StructTree tree = ds::read_struct_tree(*doc, ds::StructTreeRequest{true, true});
  fs::extractor::DriverOptions options;
  options.extraction.named_marked_content = true;
  auto extracted = fs::extractor::extract_page_text(*doc, fs::fonts::tounicode::scan_document_char_maps(*doc), options);
  if (!extracted.ok()) return 0;
  for (const auto& [page, tables] : ds::struct_tables_by_page(tree.tables))
    (void)ds::detect_struct_tables(extracted->items, tables, page);
  return 0;
}
