// Tables typeset with pdflatex on the spot: ruled tabulars and a booktabs
// table must give back their source's cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/typeset.h"
#include "folioscan/support/typeset_dir.h"
#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::tables::detect_lines {
namespace {

namespace fs = std::filesystem;

// The pages' tables, one list per page; none (the test has failed) when the source
// does not typeset or its PDF does not extract.
std::optional<std::vector<std::vector<common::DetectedTable>>> typeset_tables(const std::string& body, std::uint32_t pages) {
  // Only the body varies between tests; the preamble loads booktabs for the rule commands and uses
  // the empty page style so that no page number lands among the extracted text.
  const std::string bytes = folioscan_test::typeset_bytes("\\documentclass{article}\\usepackage{booktabs}"
                                                         "\\pagestyle{empty}\\begin{document}\n" +
                                                         body + "\n\\end{document}\n")
                                .pdf;
  // GoogleTest's ASSERT macros need a function returning void, so each failure here is recorded
  // with ADD_FAILURE and the caller's ASSERT_TRUE on the empty optional ends the test.
  if (bytes.empty()) {
    ADD_FAILURE() << "the source did not typeset";
    return std::nullopt;
  }
  auto doc = pdf::Document::open_bytes(bytes);
  if (!doc.ok()) {
    ADD_FAILURE() << "the typeset PDF does not open: " << doc.error().message;
    return std::nullopt;
  }
  // The character maps come first because the text extraction takes them as input.
  auto maps = fonts::tounicode::scan_document_char_maps(*doc);
  auto r = extractor::extract_page_text(*doc, maps, {});
  if (!r.ok()) {
    ADD_FAILURE() << "the typeset PDF does not extract: " << r.error().message;
    return std::nullopt;
  }
  std::vector<std::vector<common::DetectedTable>> out;
  // Page numbers start at 1 while the result is indexed from 0, so page p ends up at out[p - 1]. A
  // page without items or lines still adds its entry, which keeps the result exactly `pages` long
  // and the callers' indexing valid.
  for (std::uint32_t p = 1; p <= pages; ++p) {
    std::vector<common::TextItem> items;
    for (const auto& it : r->items)
      if (it.page == p) items.push_back(it);
    std::vector<common::PageLine> lines;
    for (const auto& l : r->lines)
      if (l.page == p) lines.push_back(l);
    out.push_back(detect_line_tables(items, lines, p, true, true));
  }
  return out;
}

// Serves both as the source of the tabular and as the expected cells, so the two cannot drift
// apart. Row 5, for example, is Item5, 65, 35.
std::vector<std::vector<std::string>> ruled_rows(int n) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= n; ++i) rows.push_back({"Item" + std::to_string(i), std::to_string(i * 13), std::to_string(i * 7)});
  return rows;
}

TEST(GeneratedLineTableTest, RuledTabularsWithHlineAfterEveryRow) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  // pdfTeX spaces the rules exactly evenly and draws each column rule as one
  // short piece per row; neither may lose the table.
  std::string body;
  // The \newpage after each tabular puts the 5-row table on page 1 and the 12-row one on page 2;
  // the checks below rely on that order.
  for (int n : {5, 12}) {
    body += "\\begin{tabular}{|l|r|r|}\\hline\n";
    for (const auto& r : ruled_rows(n)) body += r[0] + " & " + r[1] + " & " + r[2] + " \\\\ \\hline\n";
    body += "\\end{tabular}\\newpage\n";
  }
  const auto pages = typeset_tables(body, 2);
  ASSERT_TRUE(pages);
  for (std::size_t p = 0; p < 2; ++p) {
    const auto expected = ruled_rows(p == 0 ? 5 : 12);
    // Must stop the test on a mismatch, since the next line takes the first table by index.
    ASSERT_EQ((*pages)[p].size(), 1u) << "page " << p + 1;
    const auto& t = (*pages)[p][0];
    EXPECT_EQ(t.cells, expected) << "page " << p + 1;
    // Columns are counted as edges: three columns have four.
    EXPECT_EQ(t.columns.size(), 4u);
  }
}

TEST(GeneratedLineTableTest, BooktabsTableIsReadFromItsHeader) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const std::vector<std::vector<std::string>> cells{{"Region", "Units", "Share", "Trend"},
                                                    {"North", "120", "31", "4"},
                                                    {"South", "95", "24", "5"},
                                                    {"East", "88", "22", "6"},
                                                    {"West", "61", "15", "7"}};
  std::string body = "\\begin{tabular}{llll}\\toprule\n";
  // Only the header row is followed by \midrule, so the five rows have three rules among them:
  // above the header, below it and after the last row.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    body += cells[i][0] + " & " + cells[i][1] + " & " + cells[i][2] + " & " + cells[i][3] + " \\\\";
    body += i == 0 ? " \\midrule\n" : "\n";
  }
  body += "\\bottomrule\\end{tabular}";
  const auto pages = typeset_tables(body, 1);
  ASSERT_TRUE(pages);
  ASSERT_EQ((*pages)[0].size(), 1u);
  // Comparing with the whole source list also requires the header to come back as the first row.
  EXPECT_EQ((*pages)[0][0].cells, cells);
  EXPECT_EQ((*pages)[0][0].columns.size(), 5u);  // text-anchor edges: one per column plus one
}

TEST(GeneratedLineTableTest, TwoTextColumnsWithoutARuleBetweenThemAreTwoColumns) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  // The last two columns share one ruled cell; read line by line their
  // words would interleave.
  const auto pages = typeset_tables(R"TEX(\begin{tabular}{|l|p{2.2cm}p{2.2cm}|}\hline
Region & North & South \\ \hline
Alpha & Quaerat\newline Amet est & Quisquam\newline Magnam vel \\ \hline
Beta & Dolor\newline Velit adip & Etincidunt\newline Sit modi \\ \hline
Gamma & Sit dolore & Modi aliqu \\ \hline
Delta & Neque labo\newline Porro quis & Tempora\newline Labore sed \\ \hline
\end{tabular})TEX", 1);
  ASSERT_TRUE(pages);
  ASSERT_EQ((*pages)[0].size(), 1u);
  // The two lines of a cell are expected joined by one space, with each column's words kept
  // together: "Quaerat" over "Amet est" gives "Quaerat Amet est".
  const std::vector<std::vector<std::string>> expected{{"Region", "North", "South"},
                                                       {"Alpha", "Quaerat Amet est", "Quisquam Magnam vel"},
                                                       {"Beta", "Dolor Velit adip", "Etincidunt Sit modi"},
                                                       {"Gamma", "Sit dolore", "Modi aliqu"},
                                                       {"Delta", "Neque labo Porro quis", "Tempora Labore sed"}};
  EXPECT_EQ((*pages)[0][0].cells, expected);
}

}  // namespace
}  // namespace folioscan::tables::detect_lines
