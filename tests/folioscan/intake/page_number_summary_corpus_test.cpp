// The page-number analysis from page summaries against the whole-list
// analysis on the items of every corpus PDF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "page_number_summary_check.h"
#include "folioscan/extractor/annotations.h"
#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/corpus_dir.h"
#include "folioscan/pdf/document.h"

namespace folioscan::intake {
namespace {

TEST(PageNumberSummaryCorpus, GivesTheWholeListVerdictOnEveryPdf) {
  ASSERT_TRUE(testing::corpus_has_pdfs());
  std::size_t checked = 0;
  for (const auto& path : testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    auto doc = pdf::Document::open_bytes(std::string{std::istreambuf_iterator<char>(in), {}});
    if (!doc.ok()) continue;
    const auto pages = doc->pages();
    if (!pages.ok()) continue;
    const auto maps = fonts::tounicode::scan_document_char_maps(*doc);
    const auto ex = extractor::extract_page_text(*doc, maps, {});
    if (!ex.ok()) continue;
    // The form fields close the list.
    const std::size_t fields = extractor::collect_form_field_items(*doc, *pages).size();
    ASSERT_LE(fields, ex->items.size());
    expect_as_whole_list(ex->items, ex->items.size() - fields, static_cast<std::uint32_t>(pages->size()));
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace folioscan::intake
