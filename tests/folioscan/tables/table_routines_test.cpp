// The table stages' small counts and tests, and the orderings of table entries.
#include "folioscan/tables/table_routines.h"

#include <gtest/gtest.h>

#include <limits>

#include "folioscan/extractor/test_items.h"
#include "folioscan/tables/entry_orderings.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::tables {
namespace {

using common::TextItem;
using common::TextItemKind;

using ::folioscan::testing::kNaN;

TextItem item_with_width(std::string text, float x, float y, float width = 10) {
  return ::folioscan::testing::test_item(std::move(text), x, y, width);
}

TEST(TableRoutines, CellTextLengths) {
  // Lengths are bytes after trimming, in row order, with blank cells left out: " a " gives 1 and
  // the accented letter gives 2 because UTF-8 needs two bytes for it.
  EXPECT_EQ(cell_text_lengths({{" a ", ""}, {"", "\xC3\xA9"}}), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(cell_text_lengths({{" \t", "ab c"}, {}}), (std::vector<std::size_t>{4}));
  EXPECT_TRUE(cell_text_lengths({}).empty());
}

TEST(TableRoutines, RowsWithTwoCells) {
  EXPECT_EQ(detect_heuristic::count_rows_with_two_cells({}), 0u);
  // Cells are not trimmed here, so the row of two single spaces counts. The row with one filled
  // cell is the one left out.
  EXPECT_EQ(detect_heuristic::count_rows_with_two_cells({{"a", "b"}, {"a", ""}, {" ", " "}, {"", "", "c", "d"}}), 3u);
}

TEST(TableRoutines, RisingPairs) {
  // Neighbours are compared and a tie counts as rising: 3,3 and 1,4 make two, while 3,1 falls. The
  // second argument is a floor on the later value, so in 1, 2, 3 with a floor of 3 just the pair
  // 2,3 counts.
  EXPECT_EQ(detect_heuristic::count_rising_pairs({3, 3, 1, 4}, 2), 2u);
  EXPECT_EQ(detect_heuristic::count_rising_pairs({5}, 2), 0u);
  EXPECT_EQ(detect_heuristic::count_rising_pairs({}, 2), 0u);
  EXPECT_EQ(detect_heuristic::count_rising_pairs({1, 2, 3}, 3), 1u);
}

TEST(TableRoutines, ItemWithinBand) {
  // The fields are page, the two y bounds, then the left and right x bounds.
  const detect_lines::ItemBand band{1, 100, 200, 50, 300};
  struct Case {
    const char* text;
    float x, y, width;
    bool want;
  };
  // The x bounds test overlap: an item at 45 of width 10 ends at 55, past 50, and one starting
  // right on 300 still counts. The y bounds are open, so 100 and 200 are out. A negative width
  // does not pull the item's end back out of the band.
  for (const Case& c : {Case{"a", 45, 150, 10, true}, Case{"a", 39, 150, 10, false} /* ends before the reach */,
                        Case{"a", 300, 150, 10, true}, Case{"a", 301, 150, 10, false}, Case{"a", 45, 100, 10, false},
                        Case{"a", 45, 200, 10, false}, Case{" ", 45, 150, 10, false}, Case{"a", 50, 150, -5, true},
                        Case{"a", 45, kNaN, 10, false}, Case{"a", kNaN, 150, 10, false}})
    EXPECT_EQ(detect_lines::item_within_band(band, item_with_width(c.text, c.x, c.y, c.width)), c.want)
        << c.text << " " << c.x << ", " << c.y << " w " << c.width;
  TextItem image = item_with_width("a", 45, 150);
  image.kind = TextItemKind::Image;
  EXPECT_FALSE(detect_lines::item_within_band(band, image));
  TextItem other_page = item_with_width("a", 45, 150);
  other_page.page = 2;
  EXPECT_FALSE(detect_lines::item_within_band(band, other_page));
  // The heights come back in input order, unsorted, and the image is filtered out by the same test
  // as above.
  EXPECT_EQ(detect_lines::band_item_ys({item_with_width("a", 45, 150), image, item_with_width("b", 60, 120)}, band),
            (std::vector<float>{150, 120}));
}

TEST(TableRoutines, LeftOfFirstColumn) {
  const std::vector<float> columns{100, 200};
  struct Case {
    float x;
    bool want;
  };
  // The item must lie more than 6 to the left of the first column: 94 is exactly 6 away and fails,
  // 93.9 passes. At 150 it is left of the second column, which does not matter.
  for (const Case& c : {Case{94, false}, Case{93.9f, true}, Case{150, false}, Case{kNaN, false}}) {
    const TextItem it = item_with_width("a", c.x, 0);
    EXPECT_EQ(detect_lines::item_left_of_first_column(columns, std::pair{0, &it}), c.want) << c.x;
  }
  const TextItem it = item_with_width("a", 0, 0);
  // Comparison with a NaN column is false, so an unusable first column puts nothing to its left.
  EXPECT_FALSE(detect_lines::item_left_of_first_column({kNaN}, std::pair{0, &it}));
}

TEST(Orderings, TableEntriesByXAndByY) {
  // Here x rises as y falls, so one expected order, 2, 3, 1, serves both sorts: x ascending 10,
  // 20, 30 and y descending 300, 200, 100.
  const TextItem a = item_with_width("a", 30, 100), b = item_with_width("b", 10, 300), c = item_with_width("c", 20, 200);
  std::vector<std::pair<int, const TextItem*>> v{{1, &a}, {2, &b}, {3, &c}};
  sort_region_entries_by_x(v);
  EXPECT_EQ((std::vector<int>{v[0].first, v[1].first, v[2].first}), (std::vector<int>{2, 3, 1}));
  sort_grid_entries_by_y(v);
  EXPECT_EQ((std::vector<int>{v[0].first, v[1].first, v[2].first}), (std::vector<int>{2, 3, 1}));
}

}  // namespace
}  // namespace folioscan::tables
