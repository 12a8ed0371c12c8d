// A LaTeX table whose every row xcolor paints, typeset on the spot: the row
// rects must give back the source's cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/typeset.h"
#include "folioscan/support/typeset_dir.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::tables {
namespace {

namespace fs = std::filesystem;

// Runs the whole path from LaTeX source to table: pdflatex typesets the rows, the document is
// opened, its character maps are scanned and passed to text extraction, and the extracted items
// and rects go to the rect detector. The same array supplies the source and the expected cells, so
// the two cannot drift apart.
TEST(GeneratedTableTest, RowcolorsTableGivesItsCells) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const char* cells[6][4] = {{"Region", "Units", "Share", "Trend"}, {"North", "120", "31", "up"},
                             {"South", "95", "24", "down"},      {"East", "88", "22", "flat"},
                             {"West", "61", "15", "up"},         {"Central", "30", "8", "down"}};
  std::string rows;
  // The escaped string ends each row with two backslashes, LaTeX's row end, as in "North & 120 &
  // 31 & up \\".
  for (const auto& r : cells) rows += std::string(r[0]) + " & " + r[1] + " & " + r[2] + " & " + r[3] + " \\\\\n";
  // Colouring starts at row 1 and alternates two greys, so the header is painted too. The table
  // has no ruled lines, and the empty page style keeps a page number out of the items.
  const std::string bytes =
      folioscan_test::typeset_bytes("\\documentclass{article}\\usepackage[table]{xcolor}\\pagestyle{empty}"
                                    "\\begin{document}\\rowcolors{1}{gray!25}{gray!10}"
                                    "\\begin{tabular}{llll}\n" +
                                    rows + "\\end{tabular}\\end{document}\n")
          .pdf;
  ASSERT_FALSE(bytes.empty()) << "xcolor did not typeset the rows";
  auto doc = pdf::Document::open_bytes(bytes);
  ASSERT_TRUE(doc.ok());
  auto maps = fonts::tounicode::scan_document_char_maps(*doc);
  auto r = extractor::extract_page_text(*doc, maps, {});
  ASSERT_TRUE(r.ok());
  const auto result = detect_rects::detect_rect_tables(r->items, r->rects, 1);
  ASSERT_EQ(result.tables.size(), 1u);
  const auto& t = result.tables[0];
  // ASSERT stops the test here on a wrong size, before the loop indexes six rows.
  ASSERT_EQ(t.cells.size(), 6u);
  ASSERT_EQ(t.columns.size(), 4u);
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(t.cells[i][j], cells[i][j]) << i << "," << j;
}

}  // namespace
}  // namespace folioscan::tables
