// Orderings, filters, cell collections, region finding and the caption-row
// scan of the borderless detector, as tables of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "folioscan/extractor/test_items.h"
#include "folioscan/tables/detect_heuristic/cell_collections.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"
#include "folioscan/tables/detect_heuristic/item_filters.h"
#include "folioscan/tables/detect_heuristic/orderings.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::tables::detect_heuristic {
namespace {

using testing::test_item;
using ::folioscan::testing::kNaN;

TEST(HeuristicOrderingsTest, ByYKeepsContentOrderAndSignedZeros) {
  std::vector<common::TextItem> items{test_item("a", 0, 5), test_item("b", 0, 0.0f), test_item("c", 0, 5),
                              test_item("d", 0, -0.0f)};
  std::vector<const common::TextItem*> refs{&items[0], &items[1], &items[2], &items[3]};
  sort_item_refs_by_y(refs);
  std::string order;
  for (const auto* r : refs) order += r->text;
  EXPECT_EQ(order, "dbac");
}

TEST(HeuristicOrderingsTest, PartialXOrderCompletesWithNaN) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> x(0, 100);
  std::vector<common::TextItem> items;
  for (int i = 0; i < 200; ++i) items.push_back(test_item("t", i % 7 == 0 ? kNaN : x(rng), 0));
  std::vector<IndexedItem> pairs;
  for (std::size_t i = 0; i < items.size(); ++i) pairs.emplace_back(i, &items[i]);
  sort_pairs_by_item_x_partial(pairs);
  std::vector<std::size_t> seen;
  for (const auto& p : pairs) seen.push_back(p.first);
  std::sort(seen.begin(), seen.end());
  for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
  // Without NaN it is an ordinary ascending sort.
  std::vector<common::TextItem> plain{test_item("b", 20, 0), test_item("a", 10, 0), test_item("c", 20, 0)};
  std::vector<IndexedItem> p2{{0, &plain[0]}, {1, &plain[1]}, {2, &plain[2]}};
  sort_pairs_by_item_x_partial(p2);
  EXPECT_EQ(p2[0].first, 1u);
  EXPECT_EQ(p2[1].first, 0u);
  EXPECT_EQ(p2[2].first, 2u);
}

TEST(HeuristicFiltersTest, LeaderCharacters) {
  EXPECT_FALSE(has_non_leader_char(". . . \u2026 \u00B7\u2024"));
  EXPECT_FALSE(has_non_leader_char(""));
  EXPECT_TRUE(has_non_leader_char(". . 5"));
}

TEST(HeuristicCellsTest, NumericCells) {
  const std::pair<const char*, bool> numeric[] = {{"12.5%", true}, {"\u20AC 1,200", true}, {"Total 12", false},
                                                  {"n/a", false},  {"   ", false},         {"(3)", true}};
  for (const auto& [t, want] : numeric) EXPECT_EQ(is_numeric_cell(t), want) << t;
  const std::pair<const char*, bool> text[] = {{" 1,234.5 ", true}, {"-", false}, {"12%", false},
                                               {"", false},         {"+3", true}, {"1 2", false}};
  for (const auto& [t, want] : text) EXPECT_EQ(is_numeric_cell_text(t), want) << t;
}

TEST(HeuristicCellsTest, FilledBlankAndFirstCells) {
  const CellGrid g{{" ", "a"}, {}, {"   ", "x"}, {"Total ", "12"}};
  EXPECT_EQ(count_nonempty_cells(g, 10), 16u);  // a cell of one space is not empty
  EXPECT_EQ(nonempty_trimmed_cell_texts(g), (std::vector<std::string_view>{"a", "x", "Total", "12"}));
  EXPECT_EQ(first_cell_texts(g), (std::vector<std::string_view>{"Total"}));
  EXPECT_EQ(row_nonempty_cell_counts(g), (std::vector<std::size_t>{2, 0, 2, 2}));
  EXPECT_TRUE(nonempty_trimmed_cells_after({{"a", "b"}}, 1).empty());
  EXPECT_EQ(nonempty_trimmed_cells_after(g, 3), (std::vector<std::string_view>{"Total ", "12"}));
  EXPECT_EQ(count_numeric_cells(g, 0), 1u);
  EXPECT_EQ(nonblank_string_refs({"", " ", "x"}).size(), 1u);
  EXPECT_TRUE(nonempty_trimmed_cell_texts({}).empty());
}

TEST(HeuristicCellsTest, ShortDigitCells) {
  const std::string a = "7", b = "42", c = "123", d = "4a";
  EXPECT_TRUE(all_short_digit_cells({&a, &b}));
  EXPECT_TRUE(all_short_digit_cells({}));
  EXPECT_FALSE(all_short_digit_cells({&a, &c}));
  EXPECT_FALSE(all_short_digit_cells({&d}));
}

TEST(HeuristicRegionsTest, SmallFontRegions) {
  struct Case {
    std::vector<float> ys;
    std::vector<Region> regions;
  };
  const Case cases[] = {
      // A footnote block, rows 12 apart, 8 values.
      {{100, 100, 112, 112, 124, 124, 136, 136}, {{95, 141}}},
      // Rows 40 apart with three values each: pieces of three.
      {{100, 100, 100, 140, 140, 140, 180, 180, 180}, {}},
      // One row of six values is a region by itself.
      {{300, 300, 300, 300, 300, 300}, {{295, 305}}},
      // Unsorted input, two regions.
      {{500, 10, 20, 510, 30, 520, 40, 530}, {{5, 45}, {495, 535}}},
  };
  for (const auto& c : cases) EXPECT_EQ(small_font_regions(c.ys), c.regions);
}

std::vector<IndexedItem> pairs_of(const std::vector<common::TextItem>& items) {
  std::vector<IndexedItem> out;
  for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(i, &items[i]);
  return out;
}

TEST(HeuristicRegionsTest, StrictRegionsFromAlignedClusters) {
  // Two text columns 250 apart on every line: every row has two clusters
  // that line up, so the run of lines is proposed.
  std::vector<common::TextItem> two;
  for (int i = 0; i < 6; ++i) {
    const float y = 700 - 12.0f * static_cast<float>(i);
    two.push_back(test_item("left", 72, y, 200));
    two.push_back(test_item("right", 322, y, 200));
  }
  EXPECT_EQ(find_table_regions_strict(pairs_of(two)), (std::vector<Region>{{635, 705}}));
  // Three qualifying rows whose starts never come within 10: score 0.
  std::vector<common::TextItem> off;
  for (int i = 0; i < 3; ++i) {
    const float y = 500 - 12.0f * static_cast<float>(i);
    off.push_back(test_item("a", 72 + 30.0f * static_cast<float>(i), y));
    off.push_back(test_item("b", 300 + 30.0f * static_cast<float>(i), y));
  }
  EXPECT_TRUE(find_table_regions_strict(pairs_of(off)).empty());
  // Two groups split by a gap of more than three median gaps.
  std::vector<common::TextItem> split = two;
  for (int i = 0; i < 3; ++i) {
    const float y = 300 - 12.0f * static_cast<float>(i);
    split.push_back(test_item("l", 72, y));
    split.push_back(test_item("r", 322, y));
  }
  EXPECT_EQ(find_table_regions_strict(pairs_of(split)), (std::vector<Region>{{271, 305}, {635, 705}}));
}

TEST(HeuristicRegionsTest, RowsPartedByOtherTextAreNoRegion) {
  // Numbered subsection headings down a page ("1.1 Harbour"), their number
  // and title two clusters that line up, with lines of body text between
  // them that are no candidates.
  std::vector<common::TextItem> heads;
  std::vector<BarrierLine> body;
  for (int i = 0; i < 3; ++i) {
    const float y = 650 - 120.0f * static_cast<float>(i);
    heads.push_back(test_item("1.1", 72, y));
    heads.push_back(test_item("Harbour", 110, y, 60));
    for (int k = 1; k <= 4; ++k) body.push_back({y - 12.0f * static_cast<float>(k), 72, 520});
  }
  ASSERT_EQ(find_table_regions_strict(pairs_of(heads)), (std::vector<Region>{{405, 655}}));
  EXPECT_TRUE(find_table_regions_strict(pairs_of(heads), nullptr, body).empty());
  // Text beside the rows (another column) or within a row's reach of them
  // (a script, a word of the row in another size) parts nothing.
  std::vector<common::TextItem> table;
  for (float y : {600.0f, 588.0f, 558.0f, 546.0f})
    for (float x : {72.0f, 150.0f, 220.0f}) table.push_back(test_item("7.5", x, y));
  const std::vector<BarrierLine> beside{{573, 320, 520}};
  const std::vector<BarrierLine> within{{596, 72, 240}, {564, 150, 170}, {552, 60, 300}};
  const std::vector<Region> whole{{541, 605}};
  ASSERT_EQ(find_table_regions_strict(pairs_of(table)), whole);
  EXPECT_EQ(find_table_regions_strict(pairs_of(table), nullptr, beside), whole);
  EXPECT_EQ(find_table_regions_strict(pairs_of(table), nullptr, within), whole);
  // A title line between the second and third rows parts the group there;
  // neither piece has three rows.
  const std::vector<BarrierLine> title{{573, 60, 300}};
  EXPECT_TRUE(find_table_regions_strict(pairs_of(table), nullptr, title).empty());
}

TEST(HeuristicRegionsTest, FailingGroupIsCutWhereNeighbouringRowsDoNotLineUp) {
  // Justified prose whose lines break into pieces at sentence gaps, set 12
  // apart right below a four-column table: one group whose mean alignment
  // fails, though the table's own rows line up perfectly.
  std::vector<common::TextItem> page;
  const float prose_x[][3] = {{134, 206, 423}, {134, 297, 0}, {134, 166, 371}, {134, 239, 450}, {149, 346, 0}};
  for (int i = 0; i < 5; ++i)
    for (float x : prose_x[i])
      if (x > 0) page.push_back(test_item("piece", x, 460 + 12.0f * static_cast<float>(i), 60));
  for (int r = 0; r < 6; ++r)
    for (float x : {155.0f, 208.0f, 249.0f, 292.0f})
      page.push_back(test_item("12", x, 540 + 12.0f * static_cast<float>(r)));
  EXPECT_EQ(find_table_regions_strict(pairs_of(page)), (std::vector<Region>{{535, 605}}));
  // Runs that are the whole group, or shorter than three rows, are no runs.
  const std::vector<std::vector<float>> table(4, {155, 208, 249, 292});
  EXPECT_TRUE(aligned_runs(table).empty());
  const std::vector<std::vector<float>> mixed = {{134, 300}, {155, 208}, {155, 208}, {300, 400}, {155, 208},
                                                 {155, 208}, {155, 208}, {500, 600}};
  EXPECT_EQ(aligned_runs(mixed), (std::vector<std::pair<std::size_t, std::size_t>>{{4, 7}}));
  // Two tables of different columns 9 apart: two runs, whose regions meet
  // halfway instead of overlapping.
  std::vector<common::TextItem> stacked;
  for (int r = 0; r < 4; ++r) {
    for (float x : {72.0f, 200.0f}) stacked.push_back(test_item("1", x, 600 + 9.0f * static_cast<float>(r)));
    for (float x : {300.0f, 400.0f, 500.0f})
      stacked.push_back(test_item("2", x, 636 + 9.0f * static_cast<float>(r)));
  }
  EXPECT_EQ(find_table_regions_strict(pairs_of(stacked)), (std::vector<Region>{{595, 631.5f}, {std::nextafter(631.5f, 1e9f), 668}}));
  // Prose pieces alone: every neighbour pair is cut, nothing is proposed.
  std::vector<common::TextItem> prose(page.begin(), page.begin() + 13);
  EXPECT_TRUE(find_table_regions_strict(pairs_of(prose)).empty());
}

TEST(HeuristicRegionsTest, AlignmentMergeWalkAgreesWithComparingAllStarts) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> x(0, 400);
  std::uniform_int_distribution<int> n(0, 9);
  for (int round = 0; round < 500; ++round) {
    std::vector<float> a, b;
    for (int i = n(rng); i > 0; --i) a.push_back(std::round(x(rng) / 5) * 5);
    for (int i = n(rng); i > 0; --i) b.push_back(std::round(x(rng) / 5) * 5);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    auto count = [](const std::vector<float>& p, const std::vector<float>& q) {
      std::size_t m = 0;
      for (float s : p) m += std::any_of(q.begin(), q.end(), [s](float t) { return std::fabs(s - t) < 10; }) ? 1 : 0;
      return m;
    };
    const std::size_t big = std::max(a.size(), b.size());
    const float want = big == 0 ? 0.0f : static_cast<float>(count(a, b) + count(b, a)) / (2.0f * static_cast<float>(big));
    ASSERT_FLOAT_EQ(row_pair_alignment(a, b), want);
  }
  EXPECT_FLOAT_EQ(group_alignment_score({{0, 100}}), 0);
  EXPECT_FLOAT_EQ(group_alignment_score({{0, 100}, {5, 100}, {0, 200}}), (1.0f + 0.5f + 0.5f) / 3);
}

TEST(HeuristicLeadingRowsTest, CaptionRowsAboveTheBody) {
  struct Case {
    const char* name;
    CellGrid grid;
    std::size_t dropped;
  };
  const Case cases[] = {
      {"title over four columns", {{"Table 3", "", "", ""}, {"1", "2", "3", "4"}, {"5", "6", "7", "8"}}, 1},
      {"title over three columns stays", {{"Title", "", ""}, {"ab", "cd", ""}, {"x", "3", "4"}}, 0},
      {"two colon labels", {{"Units:", "Source:"}, {"1", "2"}, {"3", "4"}}, 1},
      {"numbers at once", {{"1", "2", "", ""}, {"3", "4", "5", "6"}}, 0},
      {"empty first row, then a title", {{"", "", "", ""}, {"Note", "", "", ""}, {"1", "2", "3", "4"}}, 2},
      {"all rows captions", {{"a", "", "", ""}, {"b", "", "", ""}}, 0},
      {"repeated heading over figures", {{"", "Sales", "Sales", ""}, {"x", "1", "2", "3"}}, 1},
      {"repeated texts over prose", {{"", "Sales", "Sales", ""}, {"x", "", "", ""}}, 0},
      // A header level whose cells span groups of columns stays with the
      // table even when it fills few of them; a caption cut in two does not.
      {"spanning header over a full header row",
       {{"", "Ratio percent", "", "", "Count millions", "", ""},
        {"Series", "2026/27", "2027/28", "2028/29", "2010/11", "2011/12", "2012/13"},
        {"Site", "82.4", "246.1", "709.2", "856.7", "803.2", "53.3"}},
       0},
      {"caption in two cells over a full header row",
       {{"Table 2: Deaths", "by region", "", "", "", "", ""},
        {"Series", "2026/27", "2027/28", "2028/29", "2010/11", "2011/12", "2012/13"},
        {"Site", "82.4", "246.1", "709.2", "856.7", "803.2", "53.3"}},
       1},
  };
  for (const auto& c : cases) EXPECT_EQ(leading_caption_rows(c.grid), c.dropped) << c.name;
  EXPECT_TRUE(is_label_text("Unit:"));
  EXPECT_FALSE(is_label_text(":"));
  EXPECT_TRUE(is_label_text("Note: see"));
}

TEST(HeuristicLabelColumnTest, LabelsJoinTheirNearestRowOnly) {
  // Two figure columns at 200 and 300, six rows 8 apart (small print).
  PlacedTable placed;
  auto& t = placed.table;
  t.columns = {200, 300};
  t.rows = {500, 492, 484, 476, 468, 460};
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    t.cells.push_back({std::to_string(10 + r), std::to_string(20 + r)});
    t.item_indices.push_back(100 + r);
    placed.places.push_back({r, 0});
  }
  // Labels: one halfway between the first two rows (nearer the first), one
  // beside row 3, two words of one label beside row 5, one too close to the
  // column, one outside the region and one another table took.
  std::vector<common::TextItem> items{test_item("Halfway", 72, 496.5f), test_item("Third", 72, 476),
                              test_item("word", 110, 460),      test_item("Two", 72, 460),
                              test_item("Close", 195, 484),     test_item("Outside", 72, 440),
                              test_item("Taken", 72, 468)};
  std::vector<IndexedItem> cands;
  for (std::size_t i = 0; i < items.size(); ++i) cands.emplace_back(i, &items[i]);
  const ClaimedTest taken = [](std::size_t i) { return i == 6; };
  const auto added = recover_label_column(placed, cands, taken, Region{445, 505});
  EXPECT_EQ(added.size(), 4u);
  ASSERT_EQ(t.columns.size(), 3u);
  EXPECT_FLOAT_EQ(t.columns[0], 72);
  const std::vector<std::string> first{"Halfway", "", "", "Third", "", "Two word"};
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    ASSERT_EQ(t.cells[r].size(), 3u);
    EXPECT_EQ(t.cells[r][0], first[r]) << r;
  }
  EXPECT_EQ(t.cells[0][1], "10");
  ASSERT_EQ(placed.places.size(), t.item_indices.size());
  EXPECT_EQ(placed.places[0], (CellPlace{0, 1}));  // the figures moved one column right
  EXPECT_EQ(placed.places.back(), (CellPlace{5, 0}));
}

TEST(HeuristicLabelColumnTest, OnlyTablesOfFiguresWithEnoughLabelledRows) {
  auto make = [](const std::string& cell) {
    PlacedTable p;
    p.table.columns = {200, 300};
    p.table.rows = {500, 490, 480, 470, 460};
    for (std::size_t r = 0; r < 5; ++r) p.table.cells.push_back({cell, "12"});
    return p;
  };
  std::vector<common::TextItem> items{test_item("A", 72, 500), test_item("B", 72, 490)};
  std::vector<IndexedItem> cands{{0, &items[0]}, {1, &items[1]}};
  const ClaimedTest none = [](std::size_t) { return false; };
  auto figures = make("3.5");
  EXPECT_EQ(recover_label_column(figures, cands, none, Region{400, 600}).size(), 2u);  // 2 >= 2*5/5
  auto words = make("many words");
  EXPECT_TRUE(recover_label_column(words, cands, none, Region{400, 600}).empty());
  EXPECT_EQ(words.table.columns.size(), 2u);
  std::vector<IndexedItem> one{{0, &items[0]}};
  auto few = make("3.5");
  EXPECT_TRUE(recover_label_column(few, one, none, Region{400, 600}).empty());
}

}  // namespace
}  // namespace folioscan::tables::detect_heuristic
