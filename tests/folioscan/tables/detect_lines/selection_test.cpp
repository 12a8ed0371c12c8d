// Scoring the hypotheses and keeping each item in one table.
#include <gtest/gtest.h>

#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::tables::detect_lines {
namespace {

// Builds a table with no column positions and at most one row position, `top`, however many rows
// `cells` has. With empty `cells` it has no row at all and `top` is dropped, so `rows[0]` must not
// be read on such a table.
common::DetectedTable table(CellGrid cells, std::vector<std::size_t> items, float top = 0) {
  std::vector<float> rows;
  // Must run before `cells` is moved from below.
  if (!cells.empty()) rows.push_back(top);
  return new_detected_table({}, rows, std::move(cells), std::move(items));
}

TEST(SelectionTest, Scores) {
  const CellGrid full{{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}};
  EXPECT_EQ(score_table(table(full, {0, 1, 2, 3, 4, 5, 6, 7, 8})), 1365u);
  const CellGrid gaps{{"a", "", "c"}, {"", "e", "f"}, {"g", "h", ""}};
  EXPECT_EQ(score_table(table(gaps, {0, 1, 2, 3, 4, 5})), 978u);
  // Items score even without a grid, while the next case's 800 blank cells with no items score
  // nothing.
  EXPECT_EQ(score_table(table({}, {1, 2, 3, 4, 5})), 500u);
  EXPECT_EQ(score_table(table(CellGrid(40, std::vector<std::string>(20)), {})), 0u);
}

TEST(SelectionTest, SharedItemsGoToTheBetterTable) {
  const CellGrid small{{"a", "b"}};
  const CellGrid big{{"a", "b"}, {"c", "d"}};
  // Higher score wins; equal scores by item count, then input order.
  auto kept = select_non_overlapping({table(small, {1, 2}, 500), table(big, {2, 3}, 400)});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].cells.size(), 2u);
  kept = select_non_overlapping({table({}, {1}, 0), table({}, {1, 2}, 0)});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].item_indices.size(), 2u);
  // Same shape and item count, sharing item 2: the first input stays although the second stands
  // higher on the page.
  kept = select_non_overlapping({table(small, {1, 2}, 300), table(small, {2, 3}, 600)});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].item_indices, (std::vector<std::size_t>{1, 2}));
  // Disjoint tables all stay, the higher on the page first.
  kept = select_non_overlapping({table(big, {1, 2}, 500), table(small, {3}, 700), table({}, {}, 0)});
  // The third table has no rows, so only the first two positions are checked.
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_FLOAT_EQ(kept[0].rows[0], 700);
  EXPECT_FLOAT_EQ(kept[1].rows[0], 500);
}

TEST(SelectionTest, SecondaryTablesOnlyFillGaps) {
  const CellGrid c{{"a"}};
  // {2, 9} is dropped because item 2 belongs to the primary table. {5, 6} and {6, 7} share item 6
  // only with each other. The result runs down the page, 700, 600, 300, so the primary comes last.
  auto merged = merge_disjoint_tables({table(c, {1, 2}, 300)},
                                      {table(c, {2, 9}, 800), table(c, {5, 6}, 700), table(c, {6, 7}, 600)});
  ASSERT_EQ(merged.size(), 3u);  // the two overlapping secondaries both stay
  EXPECT_FLOAT_EQ(merged[0].rows[0], 700);
  EXPECT_FLOAT_EQ(merged[2].rows[0], 300);
}

TEST(SelectionTest, LegacyAloneIsReturnedAsIs) {
  const CellGrid c{{"a"}};
  auto out = select_line_tables({table(c, {3}, 100)}, {}, 1);
  ASSERT_EQ(out.size(), 1u);
  // With the first list empty, the second still has its own overlaps resolved: both hold item 3,
  // and the table with two items stays.
  out = select_line_tables({}, {table(c, {3}, 100), table(c, {3, 4}, 200)}, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].item_indices.size(), 2u);
}

}  // namespace
}  // namespace folioscan::tables::detect_lines

namespace folioscan::tables::detect_lines {
namespace {

TEST(SelectionTest, AlternativesStraddlingTwoTextAnchorTablesAreDropped) {
  const CellGrid c{{"a"}};
  const std::vector<common::DetectedTable> anchors{table(c, {1, 2}), table(c, {5, 6})};
  std::vector<common::DetectedTable> alts{table(c, {2, 5}), table(c, {6, 7}), table(c, {9})};
  // Filters `alts` in place, keeping their order. {2, 5} goes because it takes item 2 from one
  // anchor and item 5 from the other; {6, 7} touches only the second.
  drop_tables_sharing_items_twice(alts, anchors);
  ASSERT_EQ(alts.size(), 2u);
  EXPECT_EQ(alts[0].item_indices, (std::vector<std::size_t>{6, 7}));  // one overlap: ranked later
  EXPECT_EQ(alts[1].item_indices, (std::vector<std::size_t>{9}));
}

}  // namespace
}  // namespace folioscan::tables::detect_lines
