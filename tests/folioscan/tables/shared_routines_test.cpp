// The small routines the table detectors share: Roman numerals, turned row
// spanners, the index sort, the content-cell test, the grid's nearest column
// and the orderings and filters of the grid and orchestration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/test_items.h"
#include "folioscan/tables/content_cell.h"
#include "folioscan/tables/detected_table.h"
#include "folioscan/tables/row_lookup.h"
#include "folioscan/tables/shared_routines.h"
#include "folioscan/tables/table_orderings.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::tables {
namespace {

using folioscan::testing::test_item;
using ::folioscan::testing::kNaN;

// Surrounding blanks are ignored, the UTF-8 no-break space (C2 A0) among them, and a blank or
// empty string is no numeral. The rules are uneven and pinned as they stand: four c's give 400,
// four i's are refused.
TEST(RomanNumeralTest, CanonicalFormsOnly) {
  struct Case {
    const char* text;
    bool numeral;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"xiv", true, 14},      {" XIV\t", true, 14},   {"iiii", false, 0}, {"xm", false, 0},
      {"lxxxviii", true, 88}, {"ccclxxxviii", false, 0}, {"", false, 0}, {"   ", false, 0},
      {"cccc", true, 400},    {"ix", true, 9},        {"ic", false, 0},   {"vv", false, 0},
      {"\xC2\xA0iv\xC2\xA0", true, 4},
  };
  for (const auto& c : cases) {
    const auto r = is_roman_numeral(c.text);
    EXPECT_EQ(r.is_numeral, c.numeral) << c.text;
    // The value is compared just for accepted text, so what a refused result carries in it is left
    // open.
    if (c.numeral) {
      EXPECT_EQ(r.value, c.value) << c.text;
    }
  }
}

// The item starts at 100 and is 50 high, so it reaches from 100 to 150, and it spans when two
// edges lie more than 2 inside those ends. Edges 110 and 140 do; 101 and 149 are each 1 from an
// end and do not.
TEST(RotatedSpannerTest, TurnedItemsAcrossTwoEdges) {
  auto turned = [](float rotation) {
    auto it = test_item("label", 10, 100, 10);
    it.height = 50;
    it.rotation = rotation;
    return it;
  };
  struct Case {
    float rotation;
    std::vector<float> edges;
    bool skip;
    std::size_t skip_index;
    bool spans;
  };
  // Rotation is reduced to one turn first, so 450 counts as 90. The skipped index takes one edge
  // out of the count: without edge 1 the list 110, 140, 120 still has two inside, while 110, 140
  // has one left. NaN edges never count, which leaves the last case with 110 alone.
  const Case cases[] = {
      {90, {110, 140}, false, 0, true},
      {0, {110, 140}, false, 0, false},
      {180, {110, 140}, false, 0, false},
      {-90, {110, 140}, false, 0, true},  // taken as 270
      {450, {110, 140}, false, 0, true},
      {90, {101, 149}, false, 0, false},  // both within 2 of its ends
      {90, {110, 140, 120}, true, 1, true},
      {90, {110, 140}, true, 1, false},
      {45, {110, 140}, false, 0, false},  // bounds are open
      {kNaN, {110, 140}, false, 0, false},
      {90, {kNaN, 110, kNaN}, false, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rotated_item_spans_edges(turned(c.rotation), c.edges, c.skip, c.skip_index), c.spans)
        << c.rotation << " " << c.edges.size();
}

TEST(SortIndexSliceTest, ShortAndLongLists) {
  // Sizes 20 and 21 stand side by side so that a change of method by length shows up on both sides
  // of it.
  for (std::size_t n : {0u, 1u, 20u, 21u, 500u}) {
    std::vector<std::size_t> v(n);
    std::mt19937 rng(static_cast<unsigned>(n));
    // Values stay below 50, so the list of 500 must hold repeats. Seeding with n makes a failure
    // repeatable.
    for (auto& x : v) x = rng() % 50;
    auto want = v;
    std::sort(want.begin(), want.end());
    sort_index_slice(v);
    EXPECT_EQ(v, want) << n;
  }
}

TEST(ContentCellTest, DotLeadersAreTheOnlyNonEmptyFailures) {
  // Blanks alone still count as content, and so do two dots. Dots fail when there are several and
  // nothing else but spaces: one digit or letter beside them is enough to pass.
  const std::pair<const char*, bool> cases[] = {
      {"", false},     {"   ", true},    {". .", true},   {".....", false},
      {". . . 7", true}, {"Intro.....", true}, {" . . . . ", false}, {"a.b.c.d", true},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(format::is_content_cell(text), want) << '"' << text << '"';
}

TEST(NearestColumnTest, ToleranceFromTheClosestPair) {
  struct Case {
    std::vector<float> columns;
    float x;
    bool found;
    std::size_t index;
  };
  // The tolerance is half the smallest gap, held between 25 and 50, and the distance must be below
  // it. For 100 and 140 the half gap of 20 becomes 25: 126 is 14 from 140 and matches, 168 is 28
  // away and does not. A single column has no gap and gets the full 50.
  const Case cases[] = {
      {{}, 10, false, 0},
      {{100}, 149, true, 0},
      {{100}, 150, false, 0},
      {{100, 140}, 126, true, 1},  // tolerance 20 clamped up to 25
      {{100, 140}, 168, false, 1},
      {{100, 300}, 149, true, 0},  // 100 halved, clamped down to 50
      {{100, 300}, 150, false, 0},
      {{100, 200, 300}, 150, false, 0},  // first of equals, 50 is not < 50
      {{kNaN, 100, 200}, 110, true, 1},  // a NaN position shadows nothing
  };
  for (const auto& c : cases) {
    const auto r = grid::nearest_column(c.columns, c.x);
    EXPECT_EQ(r.found, c.found) << c.x;
    if (c.found) {
      EXPECT_EQ(r.index, c.index) << c.x;
    }
  }
  EXPECT_EQ(grid::min_consecutive_gap({100, 140, 150}), 10);
  // With no pair to measure the gap is infinite, which the clamp in nearest_column brings down to
  // 50.
  EXPECT_TRUE(std::isinf(grid::min_consecutive_gap({5})));
  // Pairs touching the NaN drop out, leaving 170 - 150 = 20.
  EXPECT_EQ(grid::min_consecutive_gap({100, kNaN, 150, 170}), 20);
}

TEST(GridOrderingsTest, SortsFiltersAndGaps) {
  std::vector<common::TextItem> items{test_item("a", 0, 100), test_item("b", 0, kNaN), test_item("c", 0, 300),
                                         test_item("d", 0, 200), test_item("e", 0, 300)};
  std::vector<grid::Entry> entries;
  for (std::size_t i = 0; i < items.size(); ++i) entries.emplace_back(i, &items[i]);
  grid::sort_entries_by_y_desc(entries);
  std::vector<std::size_t> order;
  for (const auto& e : entries) order.push_back(e.first);
  // The two items at 300 keep their input order, 2 before 4, and the NaN position sorts last.
  EXPECT_EQ(order, (std::vector<std::size_t>{2, 4, 3, 0, 1}));

  std::vector<common::TextItem> band{test_item("in", 0, 530), test_item("top", 0, 500),
                                        test_item("out", 0, 530.5f), test_item("struck", 0, 520),
                                        test_item("small", 0, 520, 10, 8)};
  band[3].strikethrough = true;
  // The band runs from 500, itself excluded, up to and including 530. The struck item is left out,
  // and so is the one built with 8, since it does not exceed the limit of 8.
  const auto kept = grid::items_in_header_band(band, 8, 500, 30);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].first, 0u);

  // The steps are 0.0625, 9.9375 and 0, and the two tiny ones are dropped. These fractions are
  // exact in binary, so plain equality holds.
  EXPECT_EQ(grid::position_gaps({10, 10.0625f, 20, 20}), (std::vector<float>{9.9375f}));
  EXPECT_TRUE(grid::position_gaps({10}).empty());
  const auto means = grid::cluster_means({{1, 2, 3}, {}});
  EXPECT_EQ(means[0], 2);
  // An empty cluster keeps its place in the result as NaN, so means still line up with clusters.
  EXPECT_TRUE(std::isnan(means[1]));
}

TEST(OrchestrationFiltersTest, BoundsAndCounts) {
  std::vector<common::TextItem> items{test_item("a", 100, 50), test_item("b", 200, 53), test_item("c", 150, kNaN)};
  const ItemRefs refs{&items[0], &items[1], &items[2]};
  // The left bound is included and the right one is not. Height plays no part, so the item with a
  // NaN y stays. ItemRefs compare by address, so this checks identity and order.
  EXPECT_EQ(items_in_x_band(refs, 100, 200), (ItemRefs{&items[0], &items[2]}));
  EXPECT_EQ(items_near_y(refs, 50, 3), (ItemRefs{&items[0]}));  // exactly 3 away is out
  EXPECT_EQ(item_xs(refs), (std::vector<float>{100, 200, 150}));
  EXPECT_EQ(band_left_edges({{1, 2}, {3, 4}}), (std::vector<float>{1, 3}));
  EXPECT_EQ(consecutive_gaps({5, 8, 15}), (std::vector<float>{3, 7}));
  EXPECT_TRUE(consecutive_gaps({5}).empty());
  const std::vector<std::vector<std::string>> rows{{"a", "  ", ""}, {"a", "b", "c"}};
  EXPECT_EQ(max_nonempty_cells_per_row(rows, 0), 3u);
  // The second argument is a floor: the widest row has 3 filled cells, yet the answer is 4.
  EXPECT_EQ(max_nonempty_cells_per_row({{"a", " "}, {"a", "b", "c"}}, 4), 4u);
  const auto filled = iter_nonempty_trimmed_cells(rows);
  ASSERT_EQ(filled.size(), 4u);
  // The results point into the caller's rows rather than at trimmed copies, so rows must outlive
  // them.
  EXPECT_EQ(filled[0], &rows[0][0]);
  EXPECT_EQ(filled[1], &rows[1][0]);
}

// The halving row look-up answers what a walk over every row would.
TEST(RowLookupTest, AgreesWithALinearScan) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> y(0, 200);
  for (int round = 0; round < 200; ++round) {
    std::vector<float> rows;
    for (int i = 0; i < 12; ++i) rows.push_back(std::round(y(rng)));
    if (round % 5 == 0) rows.push_back(kNaN);
    if (round % 7 == 0) rows.push_back(-kNaN);
    // The sort has to follow the NaN rows, because the halving search relies on this order.
    common::sort_f32_desc(rows);
    for (int k = 0; k < 20; ++k) {
      // Rows are whole numbers and keys fall on halves, so distances of exactly 5 can turn up, the
      // one place where inclusive and exclusive differ.
      const float key = std::round(y(rng) * 2) / 2;
      for (bool inclusive : {false, true}) {
        std::optional<std::size_t> want;
        for (std::size_t i = 0; i < rows.size() && !want; ++i) {
          const float d = std::fabs(rows[i] - key);
          if (inclusive ? d <= 5 : d < 5) want = i;
        }
        EXPECT_EQ(first_row_within(rows, key, 5, inclusive), want) << key;
      }
    }
  }
  // A NaN key matches nothing, not even a NaN row.
  EXPECT_EQ(first_row_within({kNaN, 10}, kNaN, 5, false), std::nullopt);
}

TEST(DropEmptyColumnsTest, ColumnsWithoutTextGo) {
  struct Case {
    const char* name;
    std::vector<float> columns;
    CellGrid cells;
    std::vector<float> want_columns;
    CellGrid want_cells;
  };
  // With one more position than cells the positions are edges, otherwise one a column. Dropping
  // the middle of 0, 10, 20, 30 removes edge 20, so the last column widens to 10..30. Ragged rows
  // are measured by the longest. A table without text is left whole instead of losing all its
  // columns.
  const Case cases[] = {
      {"empty middle column, edges close over it",
       {0, 10, 20, 30},
       {{"a", "", "b"}, {"c", " ", "d"}},
       {0, 10, 30},
       {{"a", "b"}, {"c", "d"}}},
      {"empty first and last columns",
       {0, 10, 20, 30, 40},
       {{"", "a", "b", ""}, {"", "c", "", ""}},
       {10, 20, 30},
       {{"a", "b"}, {"c", ""}}},
      {"positions, one a column", {5, 15, 25}, {{"a", "", "b"}}, {5, 25}, {{"a", "b"}}},
      {"ragged rows", {0, 10, 20, 30}, {{"a"}, {"b", "", "c"}}, {0, 10, 30}, {{"a"}, {"b", "c"}}},
      {"every column used", {0, 10, 20}, {{"a", "b"}}, {0, 10, 20}, {{"a", "b"}}},
      {"no text at all", {0, 10, 20}, {{"", ""}}, {0, 10, 20}, {{"", ""}}},
  };
  for (const auto& c : cases) {
    common::DetectedTable t;
    t.columns = c.columns;
    t.cells = c.cells;
    drop_empty_columns(t);
    EXPECT_EQ(t.columns, c.want_columns) << c.name;
    EXPECT_EQ(t.cells, c.want_cells) << c.name;
  }
}

}  // namespace
}  // namespace folioscan::tables
