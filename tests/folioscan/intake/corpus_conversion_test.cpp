// Every PDF of the shared corpus converts through the whole pipeline (those that
// are no readable PDF by design fail with a clear error), and the page records
// agree with the document lists: a page marked for recognition has no text and is
// in the OCR pages, a page's class is the first of its class words, and class
// words come in their fixed order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "folioscan/intake/convert_pdf_bytes.h"
#include "folioscan/pdf/corpus_dir.h"

namespace folioscan {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kClassOrder{"invisible_text_layer", "suspected_garbled_text", "scanned",
                                           "vector_text"};

TEST(CorpusConversionTest, EveryPdfConvertsWithConsistentPageVerdicts) {
  ASSERT_TRUE(testing::corpus_has_pdfs());
  for (const auto& path : testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    auto r = convert_pdf_bytes(bytes, std::nullopt);
    if (!r.ok()) {
      EXPECT_TRUE(testing::is_unreadable_by_design(path)) << r.error().fmt();
      EXPECT_FALSE(r.error().fmt().empty());
      continue;
    }
    EXPECT_FALSE(testing::is_unreadable_by_design(path)) << "converts, though listed as no readable PDF";
    const bool left_for_recognition = std::all_of(r->pages.begin(), r->pages.end(), [](const auto& p) { return p.needs_ocr; });
    EXPECT_FALSE(r->pages.empty());
    EXPECT_EQ(left_for_recognition, testing::needs_recognition_throughout(path)) << "every page left for recognition";
    std::map<std::uint32_t, std::vector<std::string>> classes;
    for (const auto& pc : r->page_classes) {
      EXPECT_FALSE(pc.classes.empty());
      std::size_t last = 0;
      for (const auto& word : pc.classes) {
        const auto at = static_cast<std::size_t>(std::find(kClassOrder.begin(), kClassOrder.end(), word) -
                                                 kClassOrder.begin());
        ASSERT_LT(at, kClassOrder.size()) << word;
        EXPECT_GE(at, last) << word;
        last = at + 1;
      }
      classes[pc.page] = pc.classes;
    }
    std::size_t ocr = 0;
    for (const auto& page : r->pages) {
      const std::uint64_t number = std::uint64_t{page.page_index} + 1;
      if (page.needs_ocr) {
        EXPECT_EQ(page.markdown, "") << number;
        ASSERT_LT(ocr, r->ocr_pages.size());
        EXPECT_EQ(r->ocr_pages[ocr++], number);
      }
      auto c = classes.find(page.page_index + 1);
      if (c == classes.end()) {
        EXPECT_FALSE(page.page_class) << number;
      } else {
        EXPECT_TRUE(page.needs_ocr) << number;
        EXPECT_EQ(page.page_class, c->second.front()) << number;
      }
    }
    EXPECT_EQ(ocr, r->ocr_pages.size());
    EXPECT_TRUE(std::is_sorted(r->table_pages.begin(), r->table_pages.end()));
    EXPECT_TRUE(std::is_sorted(r->multi_column_pages.begin(), r->multi_column_pages.end()));
    EXPECT_EQ(r->has_tables_or_columns, !r->table_pages.empty() || !r->multi_column_pages.empty());
  }
}

}  // namespace
}  // namespace folioscan
