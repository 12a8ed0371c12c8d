// A tagged table typeset on the spot (pdflatex with tagpdf, two runs so the
// tree is written), and the shared corpus's Word-made tagged table: the
// structure tree gives each its 3 x 3 cells, header row first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/corpus_dir.h"
#include "folioscan/pdf/typeset.h"
#include "folioscan/tables/detect_struct/detect_struct.h"
#include "folioscan/tables/detect_struct/struct_tree.h"

namespace folioscan::tables::detect_struct {
namespace {

namespace fs = std::filesystem;

struct PageOne {
  StructTree tree;
  std::vector<common::DetectedTable> tables;
};

PageOne tables_of_page_one(const std::string& bytes) {
  PageOne out;
  auto doc = pdf::Document::open_bytes(bytes);
  EXPECT_TRUE(doc.ok());
  if (!doc.ok()) return out;
  extractor::DriverOptions options;
  options.extraction.named_marked_content = true;
  auto ex = extractor::extract_page_text(*doc, fonts::tounicode::scan_document_char_maps(*doc), options);
  EXPECT_TRUE(ex.ok());
  if (!ex.ok()) return out;
  out.tree = read_struct_tree(*doc, StructTreeRequest{true, true});
  const auto by_page = struct_tables_by_page(out.tree.tables);
  if (auto it = by_page.find(1); it != by_page.end()) out.tables = detect_struct_tables(ex->items, it->second, 1);
  return out;
}

// Each cell is its own structure element holding one marked-content sequence.
constexpr const char* kTaggedTable = R"(\DocumentMetadata{testphase=phase-I}
\documentclass{article}
\tagpdfsetup{activate-all}
\pagestyle{empty}
\newcommand\cell[2]{\makebox[3cm][l]{\tagstructbegin{tag=#1}\tagmcbegin{tag=#1}#2\tagmcend\tagstructend}}
\newcommand\row[4]{\tagstructbegin{tag=TR}\noindent\cell{#1}{#2}\cell{#1}{#3}\cell{#1}{#4}\tagstructend\par}
\begin{document}
Stock at the end of the week.\par
\tagstructbegin{tag=Table}
\row{TH}{Fruit}{Boxes}{Colour}
\row{TD}{Apple}{12}{Red}
\row{TD}{Plum}{7}{Purple}
\tagstructend
\end{document}
)";

TEST(GeneratedStructTableTest, TaggedLatexTableGivesItsCells) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  const auto bytes = testing::typeset_latex(kTaggedTable, 2);
  ASSERT_TRUE(bytes) << "pdflatex with tagpdf did not typeset the table";
  const PageOne r = tables_of_page_one(*bytes);
  ASSERT_EQ(r.tree.tables.size(), 1u);
  const auto& rows = r.tree.tables[0].rows;
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& c : rows[0]) EXPECT_TRUE(c.is_header);
  ASSERT_EQ(r.tables.size(), 1u);
  const auto& t = r.tables[0];
  EXPECT_EQ(t.cells, (CellGrid{{"Fruit", "Boxes", "Colour"}, {"Apple", "12", "Red"}, {"Plum", "7", "Purple"}}));
  EXPECT_EQ(t.columns.size(), 3u);
  // Nine cells, each matched to its own item; the prose line above is not taken.
  EXPECT_EQ(t.item_indices.size(), 9u);
  EXPECT_GT(t.rows[0], t.rows[1]);
}

TEST(GeneratedStructTableTest, WordTaggedTableFromTheCorpus) {
  ASSERT_TRUE(testing::corpus_has("misc/pdfplumber_word365_structure.pdf"));
  const fs::path file = testing::corpus_dir() / "misc" / "pdfplumber_word365_structure.pdf";
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const PageOne r = tables_of_page_one(bytes);
  ASSERT_EQ(r.tables.size(), 1u);
  ASSERT_EQ(r.tree.tables.size(), 1u);
  for (const auto& c : r.tree.tables[0].rows.at(0)) EXPECT_TRUE(c.is_header);  // THead > TR > TH > P
  const auto& t = r.tables[0];
  EXPECT_EQ(t.cells, (CellGrid{{"En-tête 1", "En-tête 2", "En-tête 3"},
                               {"Ligne 1", "Alouette", "Farfadet"},
                               {"Linge 2", "Belette", "Bibitte"}}));
  EXPECT_EQ(t.item_indices.size(), 9u);
}

}  // namespace
}  // namespace folioscan::tables::detect_struct
