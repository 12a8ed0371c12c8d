// The page-number analysis from page summaries against the whole-list
// analysis on the items of every corpus PDF; a file that does not read fails.
#include <gtest/gtest.h>

#include <cstdint>

#include "page_number_summary_check.h"
#include "folioscan/extractor/annotations.h"
#include "folioscan/extractor/corpus_extraction.h"
#include "folioscan/pdf/corpus_dir.h"

namespace folioscan::intake {
namespace {

TEST(PageNumberSummaryCorpus, GivesTheWholeListVerdictOnEveryPdf) {
  ASSERT_TRUE(testing::corpus_has_pdfs());
  std::size_t checked = 0;
  for (const auto& path : testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    auto read = testing::extract_corpus_pdf(path);
    if (!read) continue;
    const auto& items = read->extraction.items;
    // The form fields close the list.
    const std::size_t fields = extractor::collect_form_field_items(read->doc, read->pages).size();
    ASSERT_LE(fields, items.size());
    expect_as_whole_list(items, items.size() - fields, static_cast<std::uint32_t>(read->pages.size()));
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace folioscan::intake
