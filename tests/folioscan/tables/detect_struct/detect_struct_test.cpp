// The structure-tree detector on items and tables built in code: matching by
// marked-content id, the plain and the aligned layouts, header recovery, and
// the bounds that keep a hostile tree cheap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "folioscan/extractor/test_items.h"
#include "folioscan/tables/detect_struct/detect_struct.h"
#include "folioscan/tables/detect_struct/matching_routines.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::tables::detect_struct {
namespace {

using common::TextItem;
using testing::test_item;

using ::folioscan::testing::kNaN;

TextItem tagged(std::string text, float x, float y, std::int64_t mcid, std::uint32_t page = 1) {
  TextItem it = test_item(std::move(text), x, y);
  it.mcid = mcid;
  it.page = page;
  return it;
}

StructCell cell(std::vector<std::int64_t> mcids, bool header = false, std::uint32_t page = 1) {
  StructCell c;
  for (auto m : mcids) c.content.push_back(McidRef{m, page});
  c.is_header = header;
  return c;
}

// A grid of items, one per cell, mcid = row * 10 + column; columns 100 apart,
// rows 20 apart from y 700 down.
struct Grid {
  std::vector<TextItem> items;
  StructTable table;
};

Grid grid(std::size_t rows, std::size_t cols, bool header_row) {
  Grid g;
  for (std::size_t r = 0; r < rows; ++r) {
    StructRow row;
    for (std::size_t c = 0; c < cols; ++c) {
      const auto id = static_cast<std::int64_t>(r * 10 + c);
      g.items.push_back(tagged("r" + std::to_string(r) + "c" + std::to_string(c), 72.0f + 100.0f * static_cast<float>(c),
                               700.0f - 20.0f * static_cast<float>(r), id));
      row.push_back(cell({id}, header_row && r == 0));
    }
    g.table.rows.push_back(std::move(row));
  }
  return g;
}

TEST(AlignToColumnsTest, Cases) {
  struct Case {
    const char* name;
    std::vector<float> values, columns;
    std::vector<std::size_t> want;
  };
  const std::vector<Case> cases = {
      {"no values", {}, {1, 2}, {}},
      {"no columns", {1}, {}, {}},
      {"as many values as columns", {500, 0}, {0, 10}, {0, 1}},
      {"more values than columns", {1, 2, 3}, {0, 10}, {0, 1}},
      {"nearest columns", {102, 298}, {100, 200, 300}, {0, 2}},
      {"one value, last column", {305}, {100, 200, 300}, {2}},
      {"order is kept over distance", {290, 295}, {100, 200, 300}, {1, 2}},
      {"a tie takes the later column", {150}, {100, 200}, {1}},
  };
  for (const auto& c : cases) EXPECT_EQ(align_to_columns(c.values, c.columns), c.want) << c.name;
}

TEST(AlignToColumnsTest, WideColumnListsTakeColumnsByPosition) {
  // A tree can name any column count; the quadratic table is not built for it.
  std::vector<float> columns(1'000'000);
  for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = static_cast<float>(i);
  EXPECT_EQ(align_to_columns({999990, 5, 7}, columns), (std::vector<std::size_t>{0, 1, 2}));
  std::vector<float> at_cap(kMaxAlignedColumns);
  for (std::size_t i = 0; i < at_cap.size(); ++i) at_cap[i] = 10.0f * static_cast<float>(i);
  EXPECT_EQ(align_to_columns({630}, at_cap), (std::vector<std::size_t>{63}));
}

TEST(MatchingRoutinesTest, CellItemsOrderAndLeftEdge) {
  // Line keys: "b" and "a" share one, "c" sits 0.01 higher and leads.
  std::vector<TextItem> items = {tagged("b", 50, 100, 1), tagged("a", 20, 100, 1), tagged("c", 90, 100.01f, 2),
                                 tagged("d", kNaN, 90, 3), tagged("e", 70.5f, 90, 3), tagged("f", 72, 90, 3)};
  const auto index = build_mcid_index(items, 1);
  const auto m = match_cell(cell({1, 2}), items, index, 1);
  EXPECT_EQ(m.text, "c a b");
  EXPECT_EQ(m.item_indices, (std::vector<std::size_t>{2, 1, 0}));
  EXPECT_EQ(m.left_x, 20.0f);
  EXPECT_EQ(m.max_y, 100.01f);
  EXPECT_EQ(cell_items_min_x(cell({3}), items, index, 1), 70.5f);
  EXPECT_EQ(cell_items_min_x(cell({3}, false, 2), items, index, 1), std::nullopt);
  EXPECT_EQ(cell_items_min_x(cell({99, 3}), items, index, 1), 70.5f);  // an id without items is passed over
}

TEST(MatchingRoutinesTest, RepeatedReferenceIsReadOnce) {
  std::vector<TextItem> items = {tagged("Total", 72, 700, 4)};
  const auto m = match_cell(cell({4, 4, 4}), items, build_mcid_index(items, 1), 1);
  EXPECT_EQ(m.text, "Total");
  EXPECT_EQ(m.item_indices, (std::vector<std::size_t>{0}));
}

TEST(MatchingRoutinesTest, RowReductions) {
  auto with = [](std::size_t matched, std::size_t empty) {
    MatchedRow r;
    for (std::size_t i = 0; i < matched; ++i) r.push_back(MatchedCell{"x", {i}, static_cast<float>(i), 1.0f});
    r.resize(matched + empty);
    return r;
  };
  const std::vector<MatchedRow> rows = {with(3, 2), with(5, 0), with(5, 1)};
  EXPECT_EQ(&row_with_most_matched_cells(rows), &rows[2]);
  MatchedRow mixed = {MatchedCell{}, MatchedCell{"note", {}, std::nullopt, std::nullopt}, MatchedCell{"", {3}, 5.0f, 1.0f}};
  const auto filled = non_empty_cells(mixed);
  ASSERT_EQ(filled.size(), 2u);
  EXPECT_EQ(filled[0], &mixed[1]);
  EXPECT_EQ(matched_cell_left_xs(filled), (std::vector<float>{5.0f}));
  EXPECT_EQ(all_matched_cell_left_xs(rows).size(), 13u);
  StructTable t;
  t.rows = {{cell({1}, false, 2)}, {cell({2}, false, 3)}};
  EXPECT_TRUE(rows_on_page(t.rows, 1).empty());
  EXPECT_EQ(rows_on_page(t.rows, 3).size(), 1u);
}

TEST(DetectStructTablesTest, PlainTableFromATaggedGrid) {
  Grid g = grid(3, 3, true);
  // Reverse the items so that indices and reading order differ.
  std::reverse(g.items.begin(), g.items.end());
  const auto out = detect_struct_tables(g.items, {g.table}, 1);
  ASSERT_EQ(out.size(), 1u);
  const auto& t = out[0];
  ASSERT_EQ(t.cells.size(), 3u);
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"r0c0", "r0c1", "r0c2"}));
  EXPECT_EQ(t.cells[2], (std::vector<std::string>{"r2c0", "r2c1", "r2c2"}));
  EXPECT_EQ(t.columns, (std::vector<float>{72, 172, 272}));
  EXPECT_EQ(t.rows, (std::vector<float>{700, 680, 660}));
  EXPECT_EQ(t.item_indices, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(DetectStructTablesTest, TablesThatDoNotQualify) {
  struct Case {
    const char* name;
    std::size_t rows, cols, matched;  // the first `matched` cells in row order have items
    std::size_t want;
  };
  const std::vector<Case> cases = {
      {"one row", 1, 3, 3, 0},
      {"one column", 3, 1, 3, 0},
      {"three of ten cells", 2, 5, 3, 1},
      {"two of ten cells", 2, 5, 2, 0},
  };
  for (const auto& c : cases) {
    Grid g = grid(c.rows, c.cols, false);
    std::size_t n = 0;
    for (auto& it : g.items)
      if (n++ >= c.matched) it.mcid = 1000 + static_cast<std::int64_t>(n);  // ids the tree does not name
    EXPECT_EQ(detect_struct_tables(g.items, {g.table}, 1).size(), c.want) << c.name;
  }
  EXPECT_TRUE(detect_struct_tables(grid(3, 3, false).items, {}, 1).empty());
}

TEST(DetectStructTablesTest, UnmatchedCellsAndEmptyColumns) {
  Grid g = grid(3, 3, true);
  // Column 1's cells name another page or ids no item carries; row 2 has no items at all.
  g.table.rows[0][1] = cell({1}, true, 2);
  g.table.rows[1][1] = cell({77});
  g.table.rows[2] = {cell({80}), cell({81}), cell({82})};
  const auto out = detect_struct_tables(g.items, {g.table}, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].cells[0], (std::vector<std::string>{"r0c0", "", "r0c2"}));
  EXPECT_EQ(out[0].columns, (std::vector<float>{72, 0, 272}));
  EXPECT_EQ(out[0].rows, (std::vector<float>{700, 680, 0}));
}

// A five-column table whose first tagged row is incomplete, with untagged
// lines 12 and 30 above it.
struct Recovery {
  std::vector<TextItem> items;
  StructTable table;
};

Recovery recovery_page(bool four_columns) {
  Recovery r;
  for (std::size_t row = 0; row < 3; ++row) {
    StructRow cells;
    for (std::size_t c = 0; c < 5; ++c) {
      if (row == 0 && c == 4) continue;  // incomplete row
      const auto id = static_cast<std::int64_t>(row * 10 + c);
      r.items.push_back(tagged("v" + std::to_string(row) + std::to_string(c), 72.0f + 80.0f * static_cast<float>(c),
                               600.0f - 15.0f * static_cast<float>(row), id));
      cells.push_back(cell({id}));
    }
    r.table.rows.push_back(std::move(cells));
  }
  r.items.push_back(test_item("Unit", 72, 612));
  r.items.push_back(test_item("Price", 152, 612));
  r.items.push_back(test_item("Item", 72, 630));
  if (four_columns) {
    r.items.push_back(test_item("Stock", 312, 630));
    r.items.push_back(test_item("Note", 392, 630));
  } else {
    r.items.push_back(test_item("Cost", 232, 630));
  }
  r.items.push_back(test_item("2024", 72, 700));  // far above: not a header
  return r;
}

TEST(DetectStructTablesTest, HeaderRecoveredAboveAnIncompleteTable) {
  Recovery r = recovery_page(true);
  const auto out = detect_struct_tables(r.items, {r.table}, 1);
  ASSERT_EQ(out.size(), 1u);
  const auto& t = out[0];
  ASSERT_EQ(t.cells.size(), 4u);
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"Item Unit", "Price", "", "Stock", "Note"}));
  EXPECT_EQ(t.rows.front(), 630.0f);
  EXPECT_EQ(t.cells[1][0], "v00");
  EXPECT_EQ(t.item_indices.size(), 19u);  // 14 tagged + 5 header items

  Recovery three = recovery_page(false);
  const auto plain = detect_struct_tables(three.items, {three.table}, 1);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].cells.size(), 3u);
  EXPECT_EQ(plain[0].item_indices.size(), 14u);
}

TEST(DetectStructTablesTest, HeaderLikeFirstRowOrCompleteRowsKeepThePlainTable) {
  Recovery r = recovery_page(true);
  for (auto& c : r.table.rows[0]) c.is_header = true;
  ASSERT_EQ(detect_struct_tables(r.items, {r.table}, 1).at(0).cells.size(), 3u);
  Grid g = grid(3, 4, false);
  g.items.push_back(test_item("A", 72, 712));
  g.items.push_back(test_item("B", 172, 712));
  g.items.push_back(test_item("C", 272, 712));
  g.items.push_back(test_item("D", 372, 712));
  ASSERT_EQ(detect_struct_tables(g.items, {g.table}, 1).at(0).cells.size(), 3u);
}

TEST(DetectStructTablesTest, HostileShapesStayBounded) {
  // A wide incomplete row under a header line that would be recovered: above
  // the cap the aligned layout, and so the recovery, is not attempted.
  Grid wide = grid(2, kMaxAlignedColumns + 1, false);
  wide.items.pop_back();
  for (std::size_t c = 0; c <= kMaxAlignedColumns; ++c)
    wide.items.push_back(test_item("h" + std::to_string(c), 72.0f + 100.0f * static_cast<float>(c), 712));
  const auto out = detect_struct_tables(wide.items, {wide.table}, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].columns.size(), kMaxAlignedColumns + 1);
  EXPECT_EQ(out[0].cells.size(), 2u);
  EXPECT_EQ(out[0].cells[1].back(), "");
  Grid narrow = grid(2, 5, false);
  narrow.items.pop_back();
  for (std::size_t c = 0; c < 5; ++c)
    narrow.items.push_back(test_item("h" + std::to_string(c), 72.0f + 100.0f * static_cast<float>(c), 712));
  EXPECT_EQ(detect_struct_tables(narrow.items, {narrow.table}, 1).at(0).cells.size(), 3u);  // the same, within the cap

  // One row of many cells over many short rows would pad to a huge grid.
  Grid tall = grid(2, 2, false);
  tall.table.rows.resize(2000, StructRow{cell({0})});
  tall.table.rows.push_back(StructRow(kMaxStructGridCells / 1000, cell({1})));
  EXPECT_TRUE(detect_struct_tables(tall.items, {tall.table}, 1).empty());

  // NaN positions sort and fold without harm.
  Grid nan = grid(3, 3, false);
  for (auto& it : nan.items) it.x = kNaN;
  nan.items[4].y = kNaN;
  const auto n = detect_struct_tables(nan.items, {nan.table}, 1);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].cells[1][1], "r1c1");
}

}  // namespace
}  // namespace folioscan::tables::detect_struct
