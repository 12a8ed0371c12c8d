// The structure-tree reader on small PDFs written object by object: tables,
// role maps, inherited pages and marked-content references, and trees that
// loop, nest too deep or declare huge rows. Also the named property lists
// tagged TeX output uses for its marked content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/pdf_builder.h"
#include "folioscan/tables/detect_struct/detect_struct.h"
#include "folioscan/tables/detect_struct/struct_tree.h"

namespace folioscan::tables::detect_struct {
namespace {

constexpr const char* kContent =
    "BT /F1 10 Tf 72 700 Td /TH << /MCID 0 >> BDC (Name) Tj EMC 100 0 Td /TH /P0 BDC (Size) Tj EMC "
    "-100 -20 Td /TD << /MCID 2 >> BDC (Bolt) Tj EMC 100 0 Td /TD << /MCID 3 >> BDC (M4) Tj EMC ET";

// Page 3, font 5, tree root 10; `tree` adds or replaces objects from 11 on.
std::string pdf_with_tree(const std::vector<std::pair<int, std::string>>& tree, bool with_root = true) {
  testing::PdfBuilder b;
  b.set(1, std::string("<< /Type /Catalog /Pages 2 0 R ") + (with_root ? "/StructTreeRoot 10 0 R " : "") +
               "/MarkInfo << /Marked true >> >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
           "/Resources << /Font << /F1 5 0 R >> /Properties << /P0 6 0 R >> >> >>");
  b.set_stream(4, "", kContent);
  b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.set(6, "<< /MCID 1 >>");
  b.set(10, "<< /Type /StructTreeRoot /K 11 0 R /RoleMap << /MyTable /Table /Cell /TD /Loop1 /Loop2 /Loop2 /Loop1 >> >>");
  for (const auto& [n, body] : tree) b.set(n, body);
  return b.build();
}

// Document > MyTable (-> Table) > THead > TR > TH, TH; TBody > TR > Cell (-> TD), TD > P;
// then a Loop1 element whose role map goes round in a circle.
const std::vector<std::pair<int, std::string>> kTree = {
    {11, "<< /Type /StructElem /S /Document /K [12 0 R 30 0 R] >>"},
    {12, "<< /S /MyTable /K [13 0 R 14 0 R] >>"},
    {13, "<< /S /THead /K 15 0 R >>"},
    {15, "<< /S /TR /K [16 0 R 17 0 R] >>"},
    {16, "<< /S /TH /Pg 3 0 R /K 0 >>"},
    {17, "<< /S /TH /K << /Type /MCR /Pg 3 0 R /MCID 1 >> >>"},
    {14, "<< /S /TBody /Pg 3 0 R /K [18 0 R] >>"},
    {18, "<< /S /TR /K [19 0 R 21 0 R] >>"},
    {19, "<< /S /Cell /K [2 2] >>"},
    {21, "<< /S /TD /K [<< /S /P /K 3 >> << /Type /OBJR /Obj 5 0 R >> << /Type /MCR /MCID 9 /Stm 5 0 R >>] >>"},
    {30, "<< /S /Loop1 /Pg 3 0 R /K 4 >>"},
};

pdf::Document open(const std::string& bytes) {
  auto doc = pdf::Document::open_bytes(bytes);
  EXPECT_TRUE(doc.ok());
  return std::move(*doc);
}

TEST(StructTreeTest, TablesAndRolesOfATaggedPage) {
  const auto doc = open(pdf_with_tree(kTree));
  const StructTree tree = read_struct_tree(doc, StructTreeRequest{true, true});
  EXPECT_FALSE(tree.truncated);
  ASSERT_EQ(tree.tables.size(), 1u);
  const auto& rows = tree.tables[0].rows;
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 2u);
  EXPECT_TRUE(rows[0][0].is_header);
  EXPECT_EQ(rows[0][0].content, (std::vector<McidRef>{{0, 1}}));
  EXPECT_EQ(rows[0][1].content, (std::vector<McidRef>{{1, 1}}));
  ASSERT_EQ(rows[1].size(), 2u);
  EXPECT_FALSE(rows[1][0].is_header);
  EXPECT_EQ(rows[1][0].content, (std::vector<McidRef>{{2, 1}, {2, 1}}));  // as the tree repeats it
  EXPECT_EQ(rows[1][1].content, (std::vector<McidRef>{{3, 1}}));  // OBJR and form content left out

  ASSERT_EQ(tree.roles.count(1), 1u);
  const McidRoles& roles = tree.roles.at(1);
  EXPECT_EQ(roles.size(), 5u);
  EXPECT_EQ(roles.at(0).kind, StructKind::TH);
  EXPECT_EQ(roles.at(2).kind, StructKind::TD);
  EXPECT_EQ(roles.at(3).kind, StructKind::P);
  EXPECT_EQ(roles.at(4), (StructType{StructKind::Other, "Loop1"}));

  const PageStructTables by_page = read_struct_tables(doc);
  ASSERT_EQ(by_page.size(), 1u);
  EXPECT_EQ(by_page.at(1).at(0).rows.size(), 2u);
  EXPECT_TRUE(read_struct_tree(doc, StructTreeRequest{true, false}).roles.empty());
}

TEST(StructTreeTest, NamedPropertyListsGiveTheirIdsWhenAsked) {
  const auto doc = open(pdf_with_tree(kTree));
  const auto maps = fonts::tounicode::scan_document_char_maps(doc);
  extractor::DriverOptions plain;
  auto without = extractor::extract_page_text(doc, maps, plain);
  ASSERT_TRUE(without.ok());
  ASSERT_EQ(without->items.size(), 4u);
  EXPECT_FALSE(without->items[1].mcid);

  extractor::DriverOptions named;
  named.extraction.named_marked_content = true;
  auto with = extractor::extract_page_text(doc, maps, named);
  ASSERT_TRUE(with.ok());
  ASSERT_EQ(with->items.size(), 4u);
  EXPECT_EQ(with->items[1].mcid, std::optional<std::int64_t>(1));

  // The whole road: every cell matched, the repeated reference read once.
  const auto tables = detect_struct_tables(with->items, read_struct_tables(doc).at(1), 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells, (CellGrid{{"Name", "Size"}, {"Bolt", "M4"}}));
}

TEST(StructTreeTest, DocumentsWithoutATreeGiveNothing) {
  const auto doc = open(pdf_with_tree(kTree, false));
  const StructTree tree = read_struct_tree(doc, StructTreeRequest{true, true});
  EXPECT_TRUE(tree.tables.empty());
  EXPECT_TRUE(tree.roles.empty());
  EXPECT_FALSE(tree.truncated);
}

TEST(StructTreeTest, CyclesAreWalkedOnce) {
  auto tree = kTree;
  tree[0].second = "<< /S /Document /K [12 0 R 11 0 R 30 0 R] >>";      // itself
  tree[3].second = "<< /S /TR /K [16 0 R 17 0 R 12 0 R 15 0 R] >>";   // its table and itself
  const auto doc = open(pdf_with_tree(tree));
  const StructTree t = read_struct_tree(doc, StructTreeRequest{true, true});
  ASSERT_EQ(t.tables.size(), 1u);
  EXPECT_EQ(t.tables[0].rows.size(), 2u);
  EXPECT_EQ(t.tables[0].rows[0].size(), 2u);
  EXPECT_EQ(t.roles.at(1).size(), 5u);
}

// Document > Div > Div > ... (`depth` of them) > Table > TR > TD, TD.
std::vector<std::pair<int, std::string>> chain(int depth) {
  std::vector<std::pair<int, std::string>> objs;
  objs.emplace_back(11, "<< /S /Document /Pg 3 0 R /K 100 0 R >>");
  for (int i = 0; i < depth; ++i)
    objs.emplace_back(100 + i, "<< /S /Div /K " + std::to_string(101 + i) + " 0 R >>");
  const int t = 100 + depth;
  objs.emplace_back(t, "<< /S /Table /K [" + std::to_string(t + 1) + " 0 R " + std::to_string(t + 1) + " 0 R] >>");
  objs.emplace_back(t + 1, "<< /S /TR /K [<< /S /TD /K 0 >> << /S /TD /K 2 >>] >>");
  return objs;
}

TEST(StructTreeTest, DeepChainsStopAtTheDepthCap) {
  const StructTree shallow = read_struct_tree(open(pdf_with_tree(chain(50))), StructTreeRequest{true, true});
  EXPECT_FALSE(shallow.truncated);
  ASSERT_EQ(shallow.tables.size(), 1u);
  EXPECT_EQ(shallow.tables[0].rows.size(), 1u);  // a row met twice is read once

  const StructTree deep = read_struct_tree(open(pdf_with_tree(chain(kMaxStructDepth + 50))), StructTreeRequest{true, true});
  EXPECT_TRUE(deep.truncated);
  EXPECT_TRUE(deep.tables.empty());
  EXPECT_TRUE(deep.roles.empty());
}

TEST(StructTreeTest, TheNodeCapKeepsWhatWasReadBeforeIt) {
  const auto doc = open(pdf_with_tree(kTree));
  // Document, MyTable, THead, TR, TH, its id, TH, its MCR: the header row only.
  const StructTree t = read_struct_tree(doc, StructTreeRequest{true, true, 8});
  EXPECT_TRUE(t.truncated);
  ASSERT_EQ(t.tables.size(), 1u);
  ASSERT_EQ(t.tables[0].rows.size(), 1u);
  EXPECT_EQ(t.tables[0].rows[0].size(), 2u);
  EXPECT_EQ(t.roles.at(1).size(), 2u);
}

TEST(StructTreeTest, TablesByPageCarryThatPagesRows) {
  StructTable t;
  StructRow broken;  // a row breaking over the end of page 1, and one naming ten pages
  broken.push_back(StructCell{{{1, 1}}, false});
  broken.push_back(StructCell{{{2, 2}}, false});
  StructRow scattered;
  for (std::uint32_t p = 1; p <= 10; ++p) scattered.push_back(StructCell{{{p, p}}, false});
  t.rows = {broken, StructRow{StructCell{{{5, 2}}, true}}, scattered};
  const PageStructTables by_page = struct_tables_by_page({t});
  EXPECT_EQ(by_page.size(), kMaxRowPages);
  EXPECT_EQ(by_page.at(1).at(0).rows.size(), 2u);
  EXPECT_EQ(by_page.at(2).at(0).rows.size(), 3u);
  EXPECT_EQ(by_page.at(3).at(0).rows.size(), 1u);
  EXPECT_EQ(by_page.count(kMaxRowPages + 1), 0u);
}

TEST(StructTreeTest, HugeRowsAreReadAndDetectedWithinBounds) {
  constexpr int kCells = 20000;
  std::string kids;
  for (int i = 0; i < kCells; ++i) kids += "<< /S /TD /K " + std::to_string(i % 4) + " >> ";
  auto tree = kTree;
  tree[7].second = "<< /S /TR /K [" + kids + "] >>";
  const auto doc = open(pdf_with_tree(tree));
  const PageStructTables by_page = read_struct_tables(doc);
  const auto& table = by_page.at(1).at(0);
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[1].size(), static_cast<std::size_t>(kCells));

  extractor::DriverOptions named;
  named.extraction.named_marked_content = true;
  auto items = extractor::extract_page_text(doc, fonts::tounicode::scan_document_char_maps(doc), named);
  ASSERT_TRUE(items.ok());
  // Every cell names an id that an item carries: a 2 x 20000 table, laid out plainly.
  const auto tables = detect_struct_tables(items->items, by_page.at(1), 1);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].columns.size(), static_cast<std::size_t>(kCells));
  EXPECT_EQ(tables[0].cells[0][0], "Name");
  EXPECT_EQ(tables[0].cells[1][4], "Name");
}

}  // namespace
}  // namespace folioscan::tables::detect_struct
