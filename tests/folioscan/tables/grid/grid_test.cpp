// The column and row grid of borderless tables: column clustering with its
// gap analysis, merging and support filter; row clustering; the placement
// tests; the heading line recovered above a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "folioscan/extractor/test_items.h"
#include "folioscan/tables/grid/grid.h"
#include "folioscan/tables/log_capture.h"
#include "folioscan/tables/tables_log.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::tables::grid {
namespace {

using common::TextItem;
using folioscan::testing::test_item;

using ::folioscan::testing::kNaN;

// Items made from (x, y, text, size) rows; the index list refers to them.
struct Items {
  // indexed() hands out pointers into this vector, so call it after the last add: a later
  // push_back may move the items and leave those pointers dangling.
  std::vector<TextItem> items;
  // Copies land on the same spot, so they raise the number of starts at one position without
  // adding a new position. Each item is 20 wide whatever its text.
  void add(float x, float y, const std::string& text, float size = 10, std::size_t copies = 1) {
    for (std::size_t i = 0; i < copies; ++i) items.push_back(test_item(text, x, y, 20, size));
  }
  // One item per row, each lower than the last: a column of `copies` starts.
  void column(float x, const std::string& text, std::size_t copies, float top = 700) {
    // With the default top, six copies run from y 700 down to 640, and two columns built with the
    // same top share their lines.
    for (std::size_t i = 0; i < copies; ++i) add(x, top - 12.0f * static_cast<float>(i), text);
  }
  std::vector<IndexedItem> indexed() const {
    std::vector<IndexedItem> out;
    for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(i, &items[i]);
    return out;
  }
};

// A size mismatch ends only this helper, not the calling test, but it keeps the loop from reading
// past the end of `got`. The tolerance is there because positions are means of floats.
void expect_positions(const std::vector<float>& got, const std::vector<float>& want, const std::string& label) {
  ASSERT_EQ(got.size(), want.size()) << label;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << label << " #" << i;
}

TEST(ColumnBoundariesTest, CasesFromItemStarts) {
  struct Case {
    const char* name;
    Items items;
    bool body_font_pass;
    std::vector<float> want;
  };
  std::vector<Case> cases;
  {
    Case c{"a lone item has too little support", {}, false, {}};
    c.items.add(100, 700, "x");
    cases.push_back(std::move(c));
  }
  {
    Case c{"two columns of six", {}, false, {100, 300}};
    c.items.column(100, "Name", 6);
    c.items.column(300, "12", 6);
    cases.push_back(std::move(c));
  }
  {
    // Columns 20 apart with starts jittered by 1: the jump between the small
    // and the large gaps lowers the threshold from 25 to the gap between (10).
    Case c{"a clear jump in the gaps lowers the threshold", {}, false, {100.5f, 120.5f, 140.5f, 160.5f, 180.5f}};
    // Sorted, the starts run 100, 101, 120, 121 and so on, with gaps of 1 and 19 in turn; 10 lies
    // halfway between. At 25 every gap would link and all ten starts would chain into one cluster.
    // At 10 each pair stands alone, with a mean such as 100.5.
    for (float x : {100.0f, 120.0f, 140.0f, 160.0f, 180.0f}) {
      c.items.add(x, 700, "Ab");
      c.items.add(x + 1, 688, "Ab");
    }
    cases.push_back(std::move(c));
  }
  {
    Case c{"a start without a position takes no part", {}, false, {100, 300}};
    c.items.column(100, "Name", 6);
    c.items.column(300, "12", 6);
    // A NaN compares false with every number, so it has no place in a sorted list, and one NaN in
    // a cluster would turn its mean into NaN. The wanted means are those of the twelve real items.
    c.items.add(kNaN, 600, "stray");
    cases.push_back(std::move(c));
  }
  {
    // Seven of ten starts lie at 100. The next case has the same items and differs only in the
    // flag, so the pair shows that the dominance test belongs to the body-font pass.
    Case c{"main pass keeps a dominant column", {}, false, {100, 300}};
    c.items.column(100, "Some words", 7);
    c.items.column(300, "more", 3);
    cases.push_back(std::move(c));
  }
  {
    Case c{"body-font pass: 70% at one start is running text", {}, true, {}};
    c.items.column(100, "Some words", 7);
    c.items.column(300, "more", 3);
    cases.push_back(std::move(c));
  }
  {
    // Six of ten is exactly the limit, and the comparison is strict, so both columns stay.
    Case c{"body-font pass: 60% is not more than 60%", {}, true, {100, 300}};
    c.items.column(100, "Some words", 6);
    c.items.column(300, "more", 4);
    cases.push_back(std::move(c));
  }
  for (const auto& c : cases) expect_positions(find_column_boundaries(c.items.indexed(), c.body_font_pass), c.want, c.name);
  EXPECT_TRUE(find_column_boundaries({}, false).empty());
}

TEST(ColumnBoundariesTest, CentredCellsOfManyWidthsAreOneColumn) {
  // A label column, a column of centred cells (long and short texts in
  // turn, centred on 300) and a figure column: the long and short starts lie
  // 40 apart but share no line, so they are one column. Two columns whose
  // cells stand on the same lines stay two.
  for (bool same_lines : {false, true}) {
    std::vector<TextItem> items;
    for (int r = 0; r < 8; ++r) {
      const float y = 700 - 12.0f * static_cast<float>(r);
      items.push_back(test_item("Region" + std::to_string(r), 72, y, 40));
      if (same_lines || r % 2 == 0) items.push_back(test_item("Not applicable", 260, y, 80));
      // On shared lines the \"9\" starts at 345, past the right end of the wide cell (260 + 80 =
      // 340). On alternate lines the \"x\" covers 295 to 305, so both cells have their middle at
      // 300 although their starts are 35 apart.
      if (same_lines || r % 2 == 1) items.push_back(test_item(same_lines ? "9" : "x", same_lines ? 345.0f : 295.0f, y, 10));
      items.push_back(test_item(std::to_string(100 + r), 420, y, 15));
    }
    std::vector<IndexedItem> indexed;
    for (std::size_t i = 0; i < items.size(); ++i) indexed.emplace_back(i, &items[i]);
    const auto columns = find_column_boundaries(indexed, false);
    SCOPED_TRACE(same_lines);
    ASSERT_EQ(columns.size(), same_lines ? 4u : 3u);
    if (!same_lines) {
      // Four starts at 260 and four at 295 give (4 * 260 + 4 * 295) / 8 = 277.5: the column stands
      // at the mean of its starts, not at the centre of its cells.
      EXPECT_NEAR(columns[1], 277.5f, 1e-3);
    }
  }
}

TEST(ColumnBoundariesTest, SmallClusterJoinsTheNumericColumnBesideIt) {
  Items it;
  it.column(100, "Label", 12);
  it.column(270, "x", 2);
  it.column(300, "1,234", 12);
  // The capture has to be in scope before the call, since it raises the logger to debug level and
  // sees only what is written during its lifetime.
  testing::LogCapture log(tables::log::grid());
  // (270 * 2 + 300 * 12) / 14: the merged cluster's mean.
  expect_positions(find_column_boundaries(it.indexed(), false), {100, 4140.0f / 14.0f}, "merged");
  EXPECT_EQ(log.count("  merging column clusters: center 270.0 (2 items, 0% numeric) + 300.0 (12 items, 100% "
                      "numeric), dist=30.0"),
            1u);
  EXPECT_EQ(log.count("  find_column_boundaries: 2 columns (merged from 3), threshold=25.0, 26 items"), 1u);

  // A text column beside the stray cluster is no reason to merge.
  Items words;
  // The distances and counts are those of the first half. Only the numeric share of the large
  // cluster falls from 100% to 0%, so the share alone decides that three columns remain.
  words.column(100, "Label", 12);
  words.column(270, "x", 2);
  words.column(300, "Words", 12);
  expect_positions(find_column_boundaries(words.indexed(), false), {100, 270, 300}, "text column");
}

// The merge as the plain definition reads: every pair judged afresh by a scan
// over all items, full passes until one merges nothing.
void reference_merge(std::vector<std::vector<float>>& clusters, const std::vector<IndexedItem>& items, float t) {
  // The count is checked on entry only: three clusters may still merge down to two, but a table
  // that starts with two columns keeps both.
  if (clusters.size() < 3) return;
  // This ends because each further pass needs a merge, and each merge removes a cluster.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i + 1 < clusters.size();) {
      // Judged again at every step, because a merge moves the centre and with it the set of items
      // that count as near.
      const auto a = column_cluster_stats(items, t, clusters[i]);
      const auto b = column_cluster_stats(items, t, clusters[i + 1]);
      // A tie makes the left cluster the larger one, but a tie never merges: n <= n / 2 holds only
      // for zero, and a cluster with no near items has a numeric share of 0.
      const bool a_larger = a.near_count >= b.near_count;
      const auto& large = a_larger ? a : b;
      const auto& small = a_larger ? b : a;
      // For centres 270 and 300 at t = 25 with 2 and 12 near items: 30 <= 37.5, the large share is
      // 1.0, 2 <= 5 and 2 <= 6, so they merge.
      if (std::fabs(b.centre - a.centre) <= 1.5f * t && large.numeric_share > 0.5f && small.near_count <= 5 &&
          small.near_count <= large.near_count / 2) {
        clusters[i].insert(clusters[i].end(), clusters[i + 1].begin(), clusters[i + 1].end());
        clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        // The index stays put after a merge, so the grown cluster meets its new right neighbour at
        // once. Its left neighbour was judged before it grew, which is why another full pass
        // follows.
        merged = true;
      } else {
        ++i;
      }
    }
  }
}

TEST(ColumnBoundariesTest, MergeMatchesTheFullPassDefinition) {
  // The fixed seed makes a run repeatable, so the round number in a failure message is enough to
  // find the case again with the same build.
  std::mt19937 rng(21);
  int rounds_that_merged = 0;
  for (int round = 0; round < 300; ++round) {
    // Starts on a coarse lattice so that clusters and near counts meet at
    // their boundaries often; half the texts numeric.
    Items it;
    const int n = 5 + static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i)
      it.add(static_cast<float>(rng() % 80) * 5.0f, 700, rng() % 2 ? "12" : "ab");
    // The thresholds are 8, 13, 18, 23 and 28. Starts are multiples of 5, so a gap between two
    // starts never equals the threshold.
    const float t = 8.0f + static_cast<float>(rng() % 5) * 5.0f;
    std::vector<float> xs;
    for (const auto& item : it.items) xs.push_back(item.x);
    std::sort(xs.begin(), xs.end());
    std::vector<std::vector<float>> clusters{{xs[0]}};
    for (std::size_t i = 1; i < xs.size(); ++i) {
      // The gap is measured from the last start, not from the cluster's mean, so starts chain: at
      // t = 8 the starts 0, 5 and 10 form one cluster although its ends are 10 apart.
      if (xs[i] - clusters.back().back() > t) clusters.emplace_back();
      clusters.back().push_back(xs[i]);
    }
    auto want = clusters;
    reference_merge(want, it.indexed(), t);
    const std::size_t before = clusters.size();
    merge_column_clusters(clusters, it.indexed(), t);
    // Exact equality covers the order inside each cluster too, so the faster merge has to append
    // the right cluster's starts behind the left one's.
    ASSERT_EQ(clusters, want) << "round " << round;
    rounds_that_merged += clusters.size() < before ? 1 : 0;
  }
  // Without this check the test could pass on rounds where neither version merges anything.
  EXPECT_GT(rounds_that_merged, 30);
}

// Near items are counted over all items passed in, not over the cluster's own members: the cluster
// {300, 300} holds two starts but has 12 near items. With nothing near, the share is 0 rather than
// a division by zero.
TEST(ColumnClusterStatsTest, NearItemsAndNumericShare) {
  Items it;
  it.column(270, "x", 2);
  it.column(300, "12", 12);
  const auto items = it.indexed();
  struct Case {
    std::vector<float> cluster;
    std::size_t near;
    float centre, share;
  };
  const Case cases[] = {
      {{300, 300}, 12, 300, 1.0f},
      {{270, 270}, 2, 270, 0.0f},
      // 20 apart each counts the other's items: the small one sees 14 items.
      {{280, 280}, 14, 280, 12.0f / 14.0f},
      {{1000}, 0, 1000, 0.0f},
  };
  for (const auto& c : cases) {
    const auto s = column_cluster_stats(items, 25, c.cluster);
    EXPECT_EQ(s.near_count, c.near) << c.centre;
    EXPECT_FLOAT_EQ(s.centre, c.centre);
    EXPECT_FLOAT_EQ(s.numeric_share, c.share) << c.centre;
  }
}

TEST(ColumnClusterStatsTest, NumericText) {
  // Blanks at the ends are ignored, but a blank inside, a letter or a sign without a digit makes
  // the text non-numeric. Commas, a point, a leading sign and a closing percent sign may stand
  // beside digits.
  const std::pair<const char*, bool> cases[] = {
      {"12", true}, {" 7 ", true}, {"12%", true}, {"-3.5", true}, {"+1,000", true},
      {"+", false}, {"", false},   {"1a", false}, {"1 2", false}, {"12 V", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(is_numeric_column_text(text), want) << text;
}

TEST(ColumnSupportTest, KeepsPositionsEnoughItemsStartNear) {
  Items it;
  // Copies on one spot each count towards the support. The position 100 has just the two it needs,
  // 200 has one and goes, and 300 goes because its three items are not closer than 25.
  it.add(100, 700, "a", 10, 2);
  it.add(200, 700, "b");
  it.add(325, 700, "c", 10, 3);  // exactly the threshold away from 300: not near
  std::vector<float> positions{100, 200, 300};
  keep_supported_column_positions(positions, it.indexed(), 25, 2);
  expect_positions(positions, {100}, "support");
}

TEST(RowPositionsTest, ClustersByTheMedianFontSize) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> ys_sizes;
    std::vector<float> want;
  };
  // The threshold is 0.8 of the median size, at least 4, and only a smaller drop joins a row. For
  // the running mean at size 10 (threshold 8): 93 joins 100 and the mean becomes 96.5; 86 is 10.5
  // below that and opens a row, though it is only 7 below 93.
  const std::vector<Case> cases = {
      {"rows 8 apart at size 10", {{698, 10}, {700, 10}, {680, 10}}, {699, 680}},
      {"the threshold never drops below 4", {{100, 2}, {97, 2}, {95, 2}}, {97.0f + 1.0f / 3.0f}},
      {"a drop of exactly 4 opens a row", {{100, 2}, {96, 2}}, {100, 96}},
      // Sizes 10 and 20: the upper median 20 gives a threshold of 16.
      {"the upper median of an even count", {{100, 10}, {85, 20}}, {92.5f}},
      {"compared with the running mean", {{100, 10}, {93, 10}, {86, 10}}, {96.5f, 86}},
      {"a NaN y takes no row", {{kNaN, 10}, {700, 10}, {698, 10}, {680, 10}}, {699, 680}},
  };
  for (const auto& c : cases) {
    Items it;
    for (const auto& [y, size] : c.ys_sizes) it.add(100, y, "a", size);
    expect_positions(row_positions(it.indexed()), c.want, c.name);
  }
  EXPECT_TRUE(row_positions({}).empty());
}

TEST(PlacementTest, NearestRowAndColumn) {
  struct Case {
    const char* name;
    bool column;
    std::vector<float> positions;
    float value;
    NearestPosition want;
  };
  const std::vector<Case> cases = {
      {"row: nearest of two", false, {699, 680}, 690, {true, 0}},
      {"row: 15 away is out of reach", false, {699, 680}, 714, {false, 0}},
      {"row: a tie goes to the first", false, {10, 20}, 15, {true, 0}},
      {"row: none", false, {}, 15, {false, 0}},
      {"row: a NaN key", false, {10, 20}, kNaN, {false, 0}},
      {"row: a NaN position is passed over", false, {kNaN, 20}, 21, {true, 1}},
      {"column: 20 apart gives a reach of 25", true, {100, 140}, 126, {true, 1}},
      {"column: beyond the reach", true, {100, 140}, 168, {false, 1}},
      {"column: lone, within 50", true, {100}, 149.5f, {true, 0}},
      {"column: lone, at 50", true, {100}, 150, {false, 0}},
      {"column: the reach stops at 50", true, {100, 300}, 149, {true, 0}},
      {"column: far from both", true, {100, 300}, 151, {false, 0}},
      {"column: none", true, {}, 100, {false, 0}},
  };
  for (const auto& c : cases) {
    const NearestPosition got = c.column ? nearest_column(c.positions, c.value) : nearest_row(c.positions, c.value);
    EXPECT_EQ(got.found, c.want.found) << c.name;
    // The index is checked for misses too: out of reach it still names the nearest position, as
    // for 168 beside {100, 140}, and it is 0 when there are no positions. A caller must therefore
    // look at `found` first.
    EXPECT_EQ(got.index, c.want.index) << c.name;
  }
}

TEST(PlacementTest, RowLookupAnswersAsTheScan) {
  std::mt19937 rng(5);
  const std::vector<float> specials = {kNaN, std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
  for (int round = 0; round < 400; ++round) {
    // Rows on a coarse lattice (copies and exact ties), mostly top first.
    std::vector<float> rows(rng() % 12);
    for (auto& r : rows) r = static_cast<float>(rng() % 40) * 4.0f;
    if (round % 5 == 1 && !rows.empty()) rows[rng() % rows.size()] = specials[rng() % specials.size()];
    // One round in seven leaves the rows unsorted, so the lookup must agree with the scan even
    // when its rows do not run top first.
    if (round % 7 != 3) std::sort(rows.begin(), rows.end(), std::greater<>());
    const RowLookup lookup(rows);
    for (int k = 0; k < 30; ++k) {
      // Keys run from -2 to 162.5 in steps of 0.5 while rows are multiples of 4 up to 156. Keys
      // therefore fall outside both ends and exactly halfway between rows, such as 10 between 8
      // and 12, where the first row must win.
      float key = static_cast<float>(rng() % 330) * 0.5f - 2.0f;
      if (k == 0) key = specials[rng() % specials.size()];
      const NearestPosition want = nearest_row(rows, key);
      const NearestPosition got = lookup.nearest(key);
      ASSERT_EQ(got.found, want.found) << "round " << round << " key " << key;
      ASSERT_EQ(got.index, want.index) << "round " << round << " key " << key;
    }
  }
}

TEST(ColumnBoundariesTest, HostileStartsEndCleanly) {
  // Starts and heights that are not numbers, infinite or at the float
  // limits: the grid still ends with ascending finite-or-infinite columns,
  // and a header search over such items leaves a table's shape intact.
  std::mt19937 rng(3);
  // Two values of 3e38 add up to infinity, and infinities of opposite sign add up to NaN, so a
  // mean can go bad even when no input is NaN.
  const float odd[] = {kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       3e38f, -3e38f};
  for (int round = 0; round < 200; ++round) {
    Items it;
    const int n = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      it.add(static_cast<float>(rng() % 100) * 5.0f, 700.0f - static_cast<float>(rng() % 30) * 6.0f,
             rng() % 2 ? "12" : "ab");
      if (rng() % 6 == 0) it.items.back().x = odd[rng() % std::size(odd)];
      if (rng() % 6 == 0) it.items.back().y = odd[rng() % std::size(odd)];
      if (rng() % 9 == 0) it.items.back().font_size = odd[rng() % std::size(odd)];
    }
    // Even rounds take the body-font pass and odd rounds the main pass.
    const auto cols = find_column_boundaries(it.indexed(), round % 2 == 0);
    for (float c : cols) EXPECT_FALSE(std::isnan(c)) << round;
    const auto rows = row_positions(it.indexed());
    for (float r : rows) EXPECT_FALSE(std::isnan(r)) << round;
    common::DetectedTable t;
    t.columns = cols;
    t.rows = rows;
    // One string per column in each row, and one such row per entry in `rows`: the shape that has
    // to hold again after the header search, whether or not it adds a row.
    t.cells.assign(rows.size(), std::vector<std::string>(cols.size()));
    recover_header_row(t, it.items, 0);
    EXPECT_EQ(t.cells.size(), t.rows.size()) << round;
    for (std::size_t i : t.item_indices) EXPECT_LT(i, it.items.size()) << round;
  }
}

// A 3 x 3 table at rows 500, 488, 476 (band above it 24 high) with columns
// at 100, 200, 300; its items are the page's first nine.
struct HeaderPage {
  Items page;
  common::DetectedTable table;
  // The nine cells are added first, so they hold the indices 0 to 8 and whatever a test adds
  // starts at 9.
  HeaderPage() {
    for (float y : {500.0f, 488.0f, 476.0f})
      for (float x : {100.0f, 200.0f, 300.0f}) page.add(x, y, "1");
    table.columns = {100, 200, 300};
    table.rows = {500, 488, 476};
    table.cells = {{"1", "1", "1"}, {"1", "1", "1"}, {"1", "1", "1"}};
    for (std::size_t i = 0; i < 9; ++i) table.item_indices.push_back(i);
  }
  // Works on a copy, so `table` remains the unchanged reference that tests compare with. Items
  // have size 10 by default and pass the minimum of 9, which must be exceeded, not just met.
  common::DetectedTable recover(float min_font_size = 9) {
    common::DetectedTable t = table;
    recover_header_row(t, page.items, min_font_size);
    return t;
  }
};

TEST(HeaderRowTest, AddsTheLineJustAboveTheTable) {
  HeaderPage p;
  p.page.add(100, 512, " Name ");
  p.page.add(200, 512, "Value");
  p.page.add(205, 513, "(kg)");
  const common::DetectedTable t = p.recover();
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_FLOAT_EQ(t.rows[0], 513);  // the first item of the line, top first
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"Name", "(kg) Value", ""}));
  // The two heights 512 and 513 form one line, read top first: \"(kg)\" (index 11) comes before
  // \"Name\" (9) and \"Value\" (10). That order gives both the appended indices and the joined
  // cell \"(kg) Value\", since 205 falls to the column at 200.
  EXPECT_EQ(t.item_indices, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 9, 10}));
}

TEST(HeaderRowTest, LeavesTheTableAloneWithoutAHeading) {
  struct Case {
    const char* name;
    std::vector<std::tuple<float, float, const char*, float, bool>> extra;  // x, y, text, size, struck
  };
  // A heading needs text over at least two columns. In the last four cases one of the two items
  // does not count, which leaves a single column. The band ends at 500 + 24 = 524, so 525 is just
  // outside, and 500 is the table's own top row.
  const std::vector<Case> cases = {
      {"text over one column only", {{100, 512, "Name", 10, false}, {110, 512, "more", 10, false}}},
      {"above the band", {{100, 525, "Name", 10, false}, {200, 525, "Value", 10, false}}},
      {"at the top row", {{100, 500, "Name", 10, false}, {200, 500, "Value", 10, false}}},
      {"struck through", {{100, 512, "Name", 10, true}, {200, 512, "Value", 10, false}}},
      {"not larger than the minimum", {{100, 512, "Name", 9, false}, {200, 512, "Value", 10, false}}},
      {"blank texts", {{100, 512, " ", 10, false}, {200, 512, "Value", 10, false}}},
      {"outside every column", {{100, 512, "Name", 10, false}, {400, 512, "Value", 10, false}}},
  };
  for (const auto& c : cases) {
    HeaderPage p;
    for (const auto& [x, y, text, size, struck] : c.extra) {
      p.page.add(x, y, text, size);
      p.page.items.back().strikethrough = struck;
    }
    const common::DetectedTable t = p.recover();
    EXPECT_EQ(t.rows, p.table.rows) << c.name;
    EXPECT_EQ(t.cells, p.table.cells) << c.name;
    EXPECT_EQ(t.item_indices, p.table.item_indices) << c.name;
  }
  common::DetectedTable empty;
  HeaderPage p;
  // The page has items and the minimum size is 0, so it is the lack of rows and columns that
  // leaves nothing to add to.
  recover_header_row(empty, p.page.items, 0);
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_TRUE(empty.cells.empty());
}

TEST(HeaderRowTest, TakesTheLowestLineOfTheBand) {
  HeaderPage p;
  // Both 522 and 506 lie in the band below 524 and both cover two columns, so only the choice of
  // the lowest line keeps the caption out.
  p.page.add(100, 522, "Caption");
  p.page.add(200, 522, "words");
  p.page.add(100, 506, "A");
  p.page.add(300, 506, "B");
  const common::DetectedTable t = p.recover();
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_FLOAT_EQ(t.rows[0], 506);
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"A", "", "B"}));
  // A one-row table looks 30 up.
  HeaderPage one;
  one.table.rows = {500};
  one.table.cells = {{"1", "1", "1"}};
  // 529 is 29 above the only row: inside the reach of 30, but outside the 24 that the three-row
  // table would give.
  one.page.add(100, 529, "A");
  one.page.add(200, 529, "B");
  EXPECT_EQ(one.recover().rows.size(), 2u);
}

}  // namespace
}  // namespace folioscan::tables::grid
