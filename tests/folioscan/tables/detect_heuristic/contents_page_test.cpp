// Contents pages typeset on the spot (two pdflatex runs, so the .toc is read
// back): read as a region, and found by the page's borderless detector, each
// is one contents list whose rows are the .toc's entries, title and page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/typeset.h"
#include "folioscan/support/typeset_dir.h"
#include "folioscan/tables/detect_heuristic/contents_list.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/format.h"

namespace folioscan::tables::detect_heuristic {
namespace {

namespace fs = std::filesystem;
using common::TextItem;

// The article class's body size.
constexpr float kBodySize = 10.0f;

// The typeset page's document and its .toc, made once for the tests here.
struct ContentsPage {
  bool typeset = false;
  std::string pdf, toc;

  explicit ContentsPage(const std::string& source) {
    if (!::folioscan::testing::have_tool("pdflatex")) return;
    auto made = folioscan_test::typeset_bytes(source, 2, "t.toc");
    typeset = !made.pdf.empty();
    pdf = std::move(made.pdf);
    toc = std::move(made.beside);
  }

  // "number title\tpage" for each section line of the .toc.
  std::vector<std::string> toc_lines() const {
    static const std::regex entry(R"(\\contentsline \{section\}\{\\numberline \{(\d+)\}(.*)\}\{(\d+)\}\{\}%)");
    std::vector<std::string> out;
    std::istringstream in(toc);
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, entry)) out.push_back(m[1].str() + " " + m[2].str() + "\t" + m[3].str());
    }
    return out;
  }
};

// Five numbered sections, one a page, in tocloft's list with dot leaders.
std::string tocloft_source() {
  std::string body;
  for (const char* title : {"Introduction and scope", "Methods and materials", "Results of the survey",
                            "Discussion of findings", "Conclusions and outlook"})
    body += "\\newpage\\section{" + std::string(title) + "}Some text of the section.\n";
  return "\\documentclass{article}\\usepackage{tocloft}\\pagestyle{empty}"
         "\\renewcommand{\\cftsecleader}{\\cftdotfill{\\cftdotsep}}"
         "\\begin{document}\\tableofcontents\n" +
         body + "\\end{document}\n";
}

const ContentsPage& contents_page() {
  static const ContentsPage page(tocloft_source());
  return page;
}

// The page's text items, extracted once.
// `fault` says why there are none.
struct ContentsItems {
  bool ok = false;
  std::string fault;
  std::vector<TextItem> items;
  explicit ContentsItems(const ContentsPage& page) {
    if (!page.typeset) {
      fault = "pdflatex did not typeset the page";
      return;
    }
    auto doc = pdf::Document::open_bytes(page.pdf);
    if (!doc.ok()) {
      fault = "the typeset page does not open: " + doc.error().message;
      return;
    }
    const auto maps = fonts::tounicode::scan_document_char_maps(*doc);
    auto extraction = extractor::extract_page_text(*doc, maps, {});
    if (!extraction.ok()) {
      fault = "the typeset page does not extract: " + extraction.error().message;
      return;
    }
    for (auto& it : extraction->items)
      if (it.page == 1 && it.kind == common::TextItemKind::Text) items.push_back(std::move(it));
    ok = true;
  }
};

const ContentsItems& contents_items() {
  static const ContentsItems items(contents_page());
  return items;
}

// The article class's own list: unnumbered sections set bold without a
// leader, their subsections indented and led by dots; the sections' lines
// alone line up as a table, the whole list does not.
const ContentsItems& article_contents_items() {
  static const ContentsPage page(
      "\\documentclass{article}\\pagestyle{empty}\\begin{document}\\tableofcontents\n"
      "\\newpage\\section*{Official}\\addcontentsline{toc}{section}{Official}Text.\n"
      "\\section*{About as Observed}\\addcontentsline{toc}{section}{About as Observed}Text.\n"
      "\\section*{Thermal Energy Material Method}"
      "\\addcontentsline{toc}{section}{Thermal Energy Material Method}Text.\n"
      "\\subsection*{Central}\\addcontentsline{toc}{subsection}{Central}Text.\n"
      "\\newpage\\subsection*{Cable Harbour}\\addcontentsline{toc}{subsection}{Cable Harbour}Text.\n"
      "\\end{document}\n");
  static const ContentsItems items(page);
  return items;
}

float text_width(const std::vector<TextItem>& items) {
  float lo = 1e30f, hi = -1e30f;
  for (const auto& it : items) {
    lo = std::min(lo, it.x);
    hi = std::max(hi, it.x + it.width);
  }
  return hi - lo;
}

std::vector<std::string> title_page_rows(const common::DetectedTable& t) {
  std::vector<std::string> out;
  for (const auto& row : t.cells) out.push_back(row.at(0) + "\t" + row.at(1));
  return out;
}

TEST(ContentsPageTest, TocloftPageReadsAsItsToc) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const ContentsItems& page = contents_items();
  ASSERT_TRUE(page.ok) << page.fault;
  const auto want = contents_page().toc_lines();
  ASSERT_EQ(want.size(), 5u) << contents_page().toc;

  std::vector<IndexedItem> region;
  for (std::size_t i = 0; i < page.items.size(); ++i) region.emplace_back(i, &page.items[i]);
  const auto table = read_contents_list(region);
  ASSERT_TRUE(table.has_value());
  EXPECT_TRUE(table->is_contents_table);
  EXPECT_EQ(title_page_rows(*table), want);
  // Every item of the list, and nothing of the heading above it.
  for (std::size_t i : table->item_indices) EXPECT_NE(page.items[i].text, "Contents");
}

TEST(ContentsPageTest, PageDetectorFindsOneContentsTable) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const ContentsItems& page = contents_items();
  ASSERT_TRUE(page.ok) << page.fault;
  const auto want = contents_page().toc_lines();
  ASSERT_EQ(want.size(), 5u) << contents_page().toc;
  const auto tables = detect_heuristic_tables(page.items, kBodySize, false, text_width(page.items));
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_TRUE(tables[0].is_contents_table);
  EXPECT_EQ(title_page_rows(tables[0]), want);
  // The renderer writes a contents table as its title<TAB>page lines.
  std::vector<std::string> lines;
  std::istringstream md(format::table_to_markdown(tables[0]));
  for (std::string line; std::getline(md, line);)
    if (!line.empty()) lines.push_back(line);
  EXPECT_EQ(lines, want);
}

TEST(ContentsPageTest, SectionsWithoutLeadersOverLedSubsectionsAreOneList) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const ContentsItems& page = article_contents_items();
  ASSERT_TRUE(page.ok) << page.fault;
  const auto tables = detect_heuristic_tables(page.items, kBodySize, false, text_width(page.items));
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_TRUE(tables[0].is_contents_table);
  EXPECT_EQ(title_page_rows(tables[0]),
            (std::vector<std::string>{"Official\t2", "About as Observed\t2", "Thermal Energy Material Method\t2",
                                      "Central\t2", "Cable Harbour\t3"}));
}

}  // namespace
}  // namespace folioscan::tables::detect_heuristic
