// Every file of the shared corpus through the structure-tree reader, and the
// files that declare tables through the detector: no crash, no hang, and
// every table's item indices in range and unique.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/corpus_dir.h"
#include "folioscan/tables/detect_struct/detect_struct.h"
#include "folioscan/tables/detect_struct/struct_tree.h"

namespace folioscan::tables::detect_struct {
namespace {

namespace fs = std::filesystem;

TEST(CorpusStructTablesTest, EveryFileReadsAndMatchesWithinBounds) {
  ASSERT_TRUE(testing::corpus_has_pdfs());
  std::size_t with_tables = 0;
  for (const auto& f : testing::corpus_pdfs()) {
    SCOPED_TRACE(f.string());
    auto doc = testing::open_corpus_pdf(f);
    if (!doc) continue;
    const StructTree tree = read_struct_tree(*doc, StructTreeRequest{true, true});
    if (tree.tables.empty()) continue;
    ++with_tables;
    extractor::DriverOptions options;
    options.extraction.named_marked_content = true;
    auto ex = extractor::extract_page_text(*doc, fonts::tounicode::scan_document_char_maps(*doc), options);
    if (!ex.ok()) {
      ADD_FAILURE() << ex.error().message;
      continue;
    }
    for (const auto& [page, tables] : struct_tables_by_page(tree.tables))
      for (const auto& t : detect_struct_tables(ex->items, tables, page)) {
        EXPECT_TRUE(std::is_sorted(t.item_indices.begin(), t.item_indices.end()));
        EXPECT_EQ(std::adjacent_find(t.item_indices.begin(), t.item_indices.end()), t.item_indices.end());
        for (std::size_t i : t.item_indices) ASSERT_LT(i, ex->items.size());
        for (const auto& row : t.cells) EXPECT_EQ(row.size(), t.columns.size());
        EXPECT_EQ(t.rows.size(), t.cells.size());
      }
  }
  EXPECT_GE(with_tables, 1u);  // the Word file at least
}

}  // namespace
}  // namespace folioscan::tables::detect_struct
