// Flag lists, cell-text grids and the small cell routines of the table stage.
#include "folioscan/tables/cell_grids.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "folioscan/tables/candidate_flags.h"
#include "folioscan/tables/column_table.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/item_index_sets.h"
#include "folioscan/tables/row_routines.h"

namespace folioscan::tables {
namespace {

// Tests that turn small hand-built inputs into flag lists, cell strings, trimmed cells, box edges
// and item index sets, comparing each result as a whole so that order and shape count as well as
// values. Text items come from one helper that gives a width of 5 per byte, so the gap between two
// items follows from their x and text length. The grids hold pointers to items, so the items must
// outlive the call under test.
common::TextItem item(std::string text, float x, float y, float size = 10) {
  common::TextItem it;
  it.text = std::move(text);
  it.x = x, it.y = y, it.width = 5.0f * static_cast<float>(it.text.size()), it.height = size;
  it.font_size = size;
  return it;
}

TEST(CandidateFlagsTest, FlagsFollowTheTestsAndGroups) {
  const std::vector<common::TextItem> items = {item("a", 0, 100), item("b", 0, 80), item("c", 0, 60)};
  const auto line = item_line_flags(std::span(items), [](const common::TextItem& it) { return it.y > 70; });
  EXPECT_EQ(line, (FlagList{1, 1, 0}));
  // The minimum size reaches the check unchanged.
  const std::vector<float> by_y = {60, 80, 100};
  // The check gets the y list as well as the minimum. Its front is 60, so only the third item
  // passes.
  const auto larger = larger_font_flags(std::span(items), by_y, 11.5f,
                                        [](const std::vector<float>& ys, const common::TextItem& it, float min) {
                                          return min == 11.5f && it.y == ys.front();
                                        });
  EXPECT_EQ(larger, (FlagList{0, 0, 1}));

  const FlagList flags = {1, 0, 1};
  const std::vector<std::vector<std::size_t>> groups = {{0, 2}, {1}, {}};
  const std::vector<std::size_t> asked = {0, 1, 2, 0};
  // One flag comes back per asked entry, in asked order, so group 0 answers twice. Group {0, 2}
  // has both flags set, group {1} meets a 0, and the empty group counts as fully flagged.
  EXPECT_EQ(groups_fully_flagged(asked, groups, flags), (FlagList{1, 0, 1, 1}));
}

TEST(CellGridsTest, CellTextsKeepTheGridShape) {
  const auto a = item("Total", 0, 100), b = item("amount", 30, 100), c = item("12", 80, 100), d = item("x", 0, 80);
  // The last cell has no items and must still give an empty string, or the second row would lose
  // its column.
  const CellItemGrid grid = {{{&a, &b}, {&c}}, {{&d}, {}}};
  EXPECT_EQ(cell_texts_by_row(grid), (std::vector<CellRow>{{"Total amount", "12"}, {"x", ""}}));
  EXPECT_TRUE(cell_texts_by_row({}).empty());
}

TEST(CellGridsTest, FilledCellsTrimmedCopiesAndSentences) {
  using Cells = std::vector<std::pair<std::size_t, std::string>>;
  // Each kept cell carries its index in the original row, so "Total" stays 2 after two blanks are
  // dropped.
  EXPECT_EQ(non_empty_cells({"", "  ", "Total ", "12"}), (Cells{{2, "Total"}, {3, "12"}}));
  EXPECT_EQ(non_empty_cells({"\u00A0x\u3000"}), (Cells{{0, "x"}}));
  EXPECT_FALSE(trimmed_to_string(4, "   ").has_value());
  EXPECT_EQ(trimmed_to_string(4, " a b "), (std::pair<std::size_t, std::string>{4, "a b"}));

  // Trimmed lengths: 20 (too short), 22, 31 (no sentence end); 24, 6, 21.
  const std::vector<CellRow> rows = {
      {" Twenty bytes phrase. ", "A sentence of 21 byte.", "This text of thirty bytes ends;"},
      {"  Is this one long enough?  ", "Short:", "Headings of the list:"},
  };
  // The first argument is a running count that comes back raised or unchanged. This text is 21
  // bytes with its period and counts; the next is 20 and leaves the 3 as it was.
  EXPECT_EQ(count_sentence_like_cells(0, "12345678901234567890."), 1u);
  EXPECT_EQ(count_sentence_like_cells(3, "1234567890123456789."), 3u);
  EXPECT_EQ(count_sentence_like_cells_in_rows(rows), 3u);
  EXPECT_EQ(count_sentence_like_cells_in_rows(std::span(rows).subspan(1)), 2u);
}

TEST(RowRoutinesTest, BoxLeftEdges) {
  const std::vector<detect_rects::RectBox> boxes = {{3, 1, 2, 2}, {-1, 0, 5, 5}};
  // Edges keep the input order, unsorted, and a negative x passes through.
  EXPECT_EQ(box_x_values(std::span(boxes)), (std::vector<float>{3, -1}));
  const std::vector<std::array<float, 4>> cells = {{7, 0, 1, 1}};
  EXPECT_EQ(box_x_values(std::span(cells)), (std::vector<float>{7}));
}


TEST(ItemIndexSetsTest, TablePositionsExpandThroughTheirGroups) {
  // Positions 0..3 of the working list stand for phrases made of page items.
  const std::vector<std::uint64_t> map = {2, 0, 1, 0};
  const std::vector<std::vector<std::size_t>> groups = {{4, 5}, {}, {9}};
  std::unordered_set<std::size_t> items{1};
  // Position 0 maps to group 2 (item 9), position 3 to group 0 (items 4 and 5), position 2 to the
  // empty group 1. Item 1 was in the set before and stays, since the call only adds.
  detect_heuristic::expand_table_items({0, 3, 2}, map, groups, items);
  EXPECT_EQ(items, (std::unordered_set<std::size_t>{1, 9, 4, 5}));
}

}  // namespace
}  // namespace folioscan::tables
