// Tables from rectangle-cluster hints: column starts from the rectangles'
// left edges with skipped columns filled in, numeric runs split one piece a
// number, and the acceptance row of five filled cells.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "folioscan/extractor/test_items.h"
#include "folioscan/tables/hint_table.h"

namespace folioscan::tables {
namespace {

using common::TextItem;
using folioscan::testing::test_item;

std::vector<detect_rects::RectBox> lefts(const std::vector<float>& xs) {
  std::vector<detect_rects::RectBox> out;
  for (float x : xs) out.push_back({x, 100, 20, 10});
  return out;
}

// One word per column start on a row at `y`.
std::vector<TextItem> row_of(const std::vector<float>& xs, float y, const std::string& prefix = "v") {
  std::vector<TextItem> out;
  for (std::size_t i = 0; i < xs.size(); ++i) out.push_back(test_item(prefix + std::to_string(i), xs[i], y, 12));
  return out;
}

TEST(HintTableTest, ColumnStartsFromLeftEdges) {
  struct Case {
    std::vector<float> edges;
    std::vector<float> columns;  // empty: no table
  };
  const Case cases[] = {
      // 101.5 lies within 2 of 100.
      {{100, 101.5f, 160, 220, 280, 340}, {100, 160, 220, 280, 340}},
      // Median spacing 50: the gap of 150 gets 250 and 300.
      {{100, 150, 200, 350, 400}, {100, 150, 200, 250, 300, 350, 400}},
      {{100, 160, 220, 280}, {}},
      // Order does not matter; a NaN edge is no column.
      {{340, 100, std::numeric_limits<float>::quiet_NaN(), 220, 160, 280}, {100, 160, 220, 280, 340}},
  };
  for (const auto& c : cases) {
    const auto items = row_of({100, 160, 220, 280, 340}, 500);
    const auto t = detect_hint_table(items, lefts(c.edges));
    if (c.columns.empty()) {
      EXPECT_FALSE(t) << c.edges.size();
      continue;
    }
    ASSERT_TRUE(t) << c.edges.size();
    EXPECT_EQ(t->columns, c.columns);
  }
}

TEST(HintTableTest, NumericRunsSplitIntoColumns) {
  const auto rects = lefts({50, 100, 150, 200, 250});
  struct Case {
    TextItem item;
    std::vector<std::string> row;  // the item's row, one string a column
  };
  const Case cases[] = {
      {test_item("12 34 56", 150, 400, 60), {"", "", "12", "34", "56"}},
      // Words after the numbers share the last number's cell.
      {test_item("2019 total", 150, 400, 40), {"", "", "2019 total", "", ""}},
      {test_item("Total 12 34", 150, 400, 60), {"", "", "Total 12 34", "", ""}},
      // More numbers than columns to the right: the rest land in the last one.
      {test_item("1 2 3 4", 200, 400, 200), {"", "", "", "1", "2 3 4"}},
  };
  for (const auto& c : cases) {
    auto items = row_of({50, 100, 150, 200, 250}, 500);
    items.push_back(c.item);
    const auto t = detect_hint_table(items, rects);
    ASSERT_TRUE(t) << c.item.text;
    ASSERT_EQ(t->cells.size(), 2u);
    EXPECT_EQ(t->cells[1], c.row) << c.item.text;
    // The split item is listed once.
    EXPECT_EQ(t->item_indices, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5})) << c.item.text;
  }
}

// A narrow run left of the table with more numbers than columns: the numbers
// past the last column have no cell of their own, and its index is taken, so
// they join the nearest placed number instead of being lost.
TEST(HintTableTest, SkippedPiecesJoinTheirNearestSibling) {
  std::vector<TextItem> items{test_item("1 2 3 4 5 6 7", 0, 400, 20)};
  const auto t = detect_hint_table(items, lefts({100, 150, 200, 250, 300}));
  ASSERT_TRUE(t);
  ASSERT_EQ(t->cells.size(), 1u);
  EXPECT_EQ(t->cells[0], (std::vector<std::string>{"1", "2", "3", "4", "5 6 7"}));
  EXPECT_EQ(t->item_indices, (std::vector<std::size_t>{0}));
}

TEST(HintTableTest, CleanUpAndAcceptance) {
  const auto rects = lefts({100, 160, 220, 280, 340});
  auto items = row_of({100, 160, 220, 280, 340}, 500);
  items[0].text = "45.2 ~~~ 47.0 ";
  auto t = detect_hint_table(items, rects);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cells[0][0], "45.2");
  // The fullest row holds four filled cells: no table.
  EXPECT_FALSE(detect_hint_table(row_of({100, 160, 220, 280}, 500), rects));
  // Rows are their keys more than 5 apart, top first; far-right items are
  // past the table's reach.
  auto two = row_of({100, 160, 220, 280, 340}, 500);
  for (auto& it : row_of({100, 160, 220, 280, 340}, 480, "w")) two.push_back(it);
  two.push_back(test_item("far", 1000, 480));
  t = detect_hint_table(two, rects);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rows, (std::vector<float>{500, 480}));
  EXPECT_EQ(t->item_indices.size(), 10u);
  EXPECT_FALSE(detect_hint_table({}, rects));
  EXPECT_FALSE(detect_hint_table(two, {}));
}

// Edges that ask gap filling for a huge column count finish at once with a
// bounded grid; NaN items place nothing and hide no row.
TEST(HintTableTest, HostileGeometryStaysBounded) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<float>> edge_sets{
      {100, 150, 200, 250, 1e30f}, {100, 150, 200, 250, inf}, {-inf, 100, 150, 200, 250, inf}};
  for (const auto& edges : edge_sets) {
    auto items = row_of({100, 150, 200, 250}, 500);
    items.push_back(test_item("x", 1e30f, 500));
    const auto t = detect_hint_table(items, lefts(edges));
    if (t) {
      EXPECT_LE(t->columns.size(), kMaxHintColumns);
    }
  }
  std::vector<float> many;
  for (int i = 0; i < 70; ++i) many.push_back(100.0f + 10.0f * static_cast<float>(i));
  EXPECT_FALSE(detect_hint_table(row_of({100, 110, 120, 130, 140}, 500), lefts(many)));

  auto items = row_of({100, 160, 220, 280, 340}, 500);
  auto lost = test_item("nan", 100, std::numeric_limits<float>::quiet_NaN());
  items.insert(items.begin(), lost);
  const auto t = detect_hint_table(items, lefts({100, 160, 220, 280, 340}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rows, (std::vector<float>{500}));
  EXPECT_EQ(t->item_indices, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
}

TEST(HintTableTest, RegionItemsMapBackToThePage) {
  detect_rects::TableHintRegion region;
  region.rects = lefts({100, 160, 220, 280, 340});
  region.left = 100, region.right = 360, region.bottom = 490, region.top = 510;
  std::vector<TextItem> page{test_item("above", 100, 700)};
  for (auto& it : row_of({100, 160, 220, 280, 340}, 500)) page.push_back(it);
  page.push_back(test_item("edge", 370, 520));  // inside the 15-unit margin
  const auto t = detect_hint_region_table(page, region);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->item_indices, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));
  region.rects.clear();
  EXPECT_FALSE(detect_hint_region_table(page, region));
}

}  // namespace
}  // namespace folioscan::tables
