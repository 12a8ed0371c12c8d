// Column-based tables: a grid of four or more aligned columns of short
// values, its header-row refinement, marker rows, turned labels and the
// acceptance gates that keep prose out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/layout_items.h"
#include "folioscan/tables/column_table.h"

namespace folioscan::tables {
namespace {

using common::TextItem;
using folioscan::testing::word;

constexpr float kTop = 700;
const float kColumnX[] = {72, 200, 330, 460};

std::string cell_name(std::size_t row, std::size_t column) {
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta"};
  return std::string(kWords[column]) + std::to_string(row);
}

// `rows` rows of four short values, `leading` apart.
std::vector<TextItem> grid_page(std::size_t rows, float leading) {
  std::vector<TextItem> items;
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < 4; ++c)
      items.push_back(word(cell_name(r, c), kColumnX[c], kTop - leading * static_cast<float>(r)));
  return items;
}

TEST(ColumnTableTest, AlignedGridGivesItsCells) {
  const auto items = grid_page(12, 14);
  ASSERT_EQ(layout::detect_columns(items, 1, false).size(), 4u);
  const auto t = detect_column_table(items, 1);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 12u);
  ASSERT_EQ(t->columns.size(), 4u);
  for (std::size_t r = 0; r < 12; ++r)
    for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(t->cells[r][c], cell_name(r, c)) << r << "," << c;
  EXPECT_EQ(t->item_indices.size(), 48u);
  EXPECT_EQ(t->rows.front(), kTop);
  // Another page's items are not this page's.
  EXPECT_FALSE(detect_column_table(items, 2));
}

// A row with two labels in one range splits it once, between the first
// label's end and the second's start; only the five topmost heights are
// tried as that row.
TEST(ColumnTableTest, HeaderRowSplitsARange) {
  struct Case {
    std::size_t short_rows;  // rows above the header, three values each
    std::size_t columns;
  };
  for (const Case c : {Case{0, 5}, Case{4, 5}, Case{5, 4}}) {
    const float header = kTop + 14;
    auto items = grid_page(12, 14);
    for (float x : {72.0f, 122.0f, 200.0f, 330.0f, 460.0f}) items.push_back(word("head", x, header));
    for (std::size_t r = 0; r < c.short_rows; ++r)
      for (std::size_t col = 0; col < 3; ++col)
        items.push_back(word(cell_name(r, col), kColumnX[col], header + 14.0f * static_cast<float>(r + 1)));
    const auto t = detect_column_table(items, 1);
    ASSERT_TRUE(t) << c.short_rows;
    ASSERT_EQ(t->columns.size(), c.columns) << c.short_rows;
    if (c.columns == 5) {
      // (72 + 20 + 122) / 2: "head" is 20 wide.
      EXPECT_FLOAT_EQ(t->columns[1], 107);
      EXPECT_EQ(t->cells.back()[0], cell_name(11, 0));
      EXPECT_EQ(t->cells.back()[1], "");
    }
  }
}

// A row holding only a dagger folds into the nearer neighbour within 10 (the
// row above on a tie) and is removed; farther away it stays a row.
TEST(ColumnTableTest, MarkerRowsFoldIntoTheirNeighbour) {
  struct Case {
    float leading;  // between table rows
    float below;    // the dagger's distance below row 3
    std::size_t rows;
    std::size_t folded_into;  // the row whose column 2 holds the dagger
  };
  const Case cases[] = {{20, 8, 12, 3}, {16, 8, 12, 3}, {20, 12, 12, 4}, {22, 11, 13, 4}};
  for (const auto& c : cases) {
    auto items = grid_page(12, c.leading);
    items.push_back(word("\xE2\x80\xA0", kColumnX[2] + 40, kTop - 3 * c.leading - c.below));
    const auto t = detect_column_table(items, 1);
    ASSERT_TRUE(t) << c.leading << " " << c.below;
    ASSERT_EQ(t->cells.size(), c.rows) << c.leading << " " << c.below;
    if (c.rows == 12) {
      EXPECT_EQ(t->cells[c.folded_into][2], cell_name(c.folded_into, 2) + "\xE2\x80\xA0");
    } else {
      EXPECT_EQ(t->cells[4][2], "\xE2\x80\xA0");
    }
  }
}

TEST(ColumnTableTest, ItemsAcrossRangesAndTurnedLabelsStayOut) {
  auto items = grid_page(12, 14);
  // Reaching from the second column into the third.
  items.push_back(word("a long value across two columns", 200, kTop - 14 * 5 - 6));
  // A label written up the page along three rows, left of the first column.
  TextItem label = word("Group", 40, kTop - 14 * 4 - 2);
  label.rotation = 90;
  label.width = 10;
  label.height = 40;
  items.push_back(label);
  const auto t = detect_column_table(items, 1);
  ASSERT_TRUE(t);
  for (std::size_t i : t->item_indices) EXPECT_LT(i, 48u);
  EXPECT_EQ(t->cells.size(), 12u);
}

TEST(ColumnTableTest, ShapesThatAreNoTable) {
  EXPECT_FALSE(detect_column_table(grid_page(2, 14), 1));   // too few rows
  EXPECT_FALSE(detect_column_table(grid_page(41, 14), 1));  // too many rows
  // Three columns.
  std::vector<TextItem> three;
  for (std::size_t r = 0; r < 12; ++r)
    for (std::size_t c = 0; c < 3; ++c) three.push_back(word(cell_name(r, c), kColumnX[c], kTop - 14.0f * r));
  EXPECT_FALSE(detect_column_table(three, 1));
  // Sentences in the cells.
  auto prose = grid_page(12, 14);
  for (auto& it : prose) it.text = "It was a dark and stormy night.";
  EXPECT_FALSE(detect_column_table(prose, 1));
  EXPECT_FALSE(detect_column_table({}, 1));
}

TEST(ColumnTableTest, LineGroupingAndRowPositions) {
  const std::vector<ColumnRange> ranges{{0, 100}, {100, 200}};
  std::vector<TextItem> items{word("a", 10, 500), word("b", 110, 502), word("across", 80, 480),
                              word("nowhere", 300, 470), word("c", 10, 460)};
  const auto lines = group_column_lines(ranges, items, 1, 5.0f, {});
  ASSERT_EQ(lines.per_column.size(), 2u);
  // "across" overlaps both ranges and takes no part; "nowhere" overlaps none
  // and joins the first range.
  EXPECT_EQ(lines.per_column[0].size(), 3u);
  EXPECT_EQ(lines.per_column[1].size(), 1u);
  EXPECT_EQ(lines.row_positions, (std::vector<float>{500, 470, 460}));
  const auto without = group_column_lines(ranges, items, 1, 5.0f, {0, 3});
  EXPECT_EQ(without.row_positions, (std::vector<float>{502, 460}));

  std::vector<float> v{10, 12, 13, 14, 20};
  dedup_f32_within(v, 3);
  EXPECT_EQ(v, (std::vector<float>{10, 13, 20}));

  EXPECT_EQ(count_sentence_like_cells(0, "a sentence of twenty."), 1u);  // 21 bytes
  EXPECT_EQ(count_sentence_like_cells(0, "a sentence of twenty"), 0u);
  EXPECT_EQ(count_sentence_like_cells(2, "  short one.  "), 2u);
  EXPECT_EQ(count_sentence_like_cells(0, "a list of values that go on;"), 0u);
}

}  // namespace
}  // namespace folioscan::tables
