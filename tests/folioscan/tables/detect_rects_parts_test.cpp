// The rectangle detector's parts on items and boxes built in the test:
// union-find, clustering and its caps, edge merging, cell assignment,
// orderings with NaN, text columns, the chart test and the pipeline's index
// mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/extractor/path_collector.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"
#include "folioscan/tables/rtl_cells.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::tables::detect_rects {
namespace {

using ::folioscan::testing::kNaN;
constexpr float kInf = std::numeric_limits<float>::infinity();

common::TextItem item(std::string text, float x, float y, float width = 20, float height = 8) {
  common::TextItem it;
  it.text = std::move(text);
  it.x = x, it.y = y, it.width = width, it.height = height;
  it.font_size = 8;
  it.page = 1;
  return it;
}

TEST(UnionFindTest, JoinsByRankAndCountsMembers) {
  UnionFind uf(4);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(uf.find(i), i);
    EXPECT_EQ(uf.set_size(i), 1u);
  }
  uf.unite(0, 1);
  EXPECT_EQ(uf.find(1), 0u);
  EXPECT_EQ(uf.set_size(1), 2u);
  uf.unite(2, 0);  // the higher rank of 0 keeps it the root
  EXPECT_EQ(uf.find(2), 0u);
  EXPECT_EQ(uf.set_size(2), 3u);
  uf.unite(1, 2);  // already one set
  EXPECT_EQ(uf.set_size(0), 3u);
}

TEST(UnionFindTest, ALongChainIsWalkedWithoutRecursion) {
  constexpr std::size_t kN = 200000;
  UnionFind uf(kN);
  // Joining each new singleton's root under the next keeps ranks equal, so
  // build the chain from the far end.
  for (std::size_t i = kN - 1; i > 0; --i) uf.unite(i - 1, i);
  EXPECT_EQ(uf.set_size(kN - 1), kN);
}

TEST(ClusterRectsTest, TouchingWithinTwiceTheTolerance) {
  struct Case {
    float gap;
    bool touch;
  } cases[] = {{6.0f, true}, {6.01f, false}, {0.0f, true}, {-3.0f, true}};
  for (const auto& c : cases) {
    const RectBox a{0, 0, 10, 10}, b{10 + c.gap, 0, 10, 10};
    EXPECT_EQ(boxes_touch(a, b, 3.0f), c.touch) << c.gap;
  }
  EXPECT_TRUE(boxes_touch({kNaN, kNaN, 10, 10}, {500, 500, 1, 1}, 3.0f));
  EXPECT_FALSE(boxes_touch({kNaN, 0, 10, 10}, {500, 500, 1, 1}, 3.0f));  // the y gap still counts
}

TEST(ClusterRectsTest, MinimumSizeOrderAndBucketBorders) {
  std::vector<RectBox> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back({1000.0f + 12 * i, 1000, 10, 10});
  EXPECT_TRUE(cluster_rects(boxes, 3.0f, 6).empty());
  // A second row straddles the 64-point bucket border at x = 64.
  for (int i = 0; i < 6; ++i) boxes.push_back({40.0f + 12 * i, 100, 10, 10});
  boxes.push_back({1060, 1000, 10, 10});
  const auto clusters = cluster_rects(boxes, 3.0f, 6);
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0], (RectCluster{0, 1, 2, 3, 4, 11}));
  EXPECT_EQ(clusters[1], (RectCluster{5, 6, 7, 8, 9, 10}));
}

TEST(ClusterRectsTest, ClustersStopGrowingAtTheirCap) {
  std::vector<RectBox> boxes;
  for (int i = 0; i < 3000; ++i) boxes.push_back({static_cast<float>(i % 60) * 10, static_cast<float>(i / 60) * 10, 10, 10});
  const auto clusters = cluster_rects(boxes, 3.0f, 6);
  EXPECT_GT(clusters.size(), 1u);
}

TEST(ClusterRectsTest, OversizedBoxesJoinEachOtherAndSmallOnes) {
  // Wider and taller than 65 buckets of 64 points: handled apart from the grid.
  std::vector<RectBox> boxes = {{0, 0, 5000, 10}, {0, 12, 5000, 10}, {4990, -100, 10, 5000},
                                {-6000, -6000, 5000, 5000}, {100, 24, 10, 10}, {120, 24, 10, 10}};
  const auto clusters = cluster_rects(boxes, 3.0f, 1);
  // The two wide strips touch each other (row map) and the tall one (cross
  // check); the small boxes, 10 points apart, meet only through the strip
  // below them; the far big box stays apart.
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0], (RectCluster{0, 1, 2, 4, 5}));
  EXPECT_EQ(clusters[1], (RectCluster{3}));
}

TEST(ClusterRectsTest, LargeOverlappingBoxesClusterOnCoarserBuckets) {
  // Each box reaches 63 x 63 buckets of 64 points: 4,096 entries apiece, far
  // more than the page may hold, so the grid is coarsened and they still meet.
  std::vector<RectBox> boxes(1000, RectBox{0, 0, 4000, 4000});
  for (int i = 0; i < 1000; ++i) boxes[i].x = static_cast<float>(i);
  boxes.push_back({20000, 20000, 4000, 4000});  // far from the others
  const auto clusters = cluster_rects(boxes, 3.0f, 1);
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0].size(), 1000u);
  EXPECT_EQ(clusters[1], (RectCluster{1000}));
  boxes.resize(10);
  EXPECT_EQ(cluster_rects(boxes, 3.0f, 6).size(), 1u);
}

TEST(RectClusteringsTest, EachListIsClusteredOnceAndAnswersAsClustering) {
  std::vector<RectBox> boxes;
  for (int i = 0; i < 8; ++i) boxes.push_back({12.0f * static_cast<float>(i), 0, 10, 10});
  for (int i = 0; i < 4; ++i) boxes.push_back({500.0f + 12.0f * static_cast<float>(i), 500, 10, 10});
  boxes.push_back({900, 900, 10, 10});
  RectClusterings memo;
  for (std::size_t min : {1u, 4u, 6u, 9u}) EXPECT_EQ(memo.clusters(boxes, 3.0f, min), cluster_rects(boxes, 3.0f, min));
  EXPECT_EQ(memo.known_lists(), 1u);
  // Another tolerance or one box moved is another list.
  EXPECT_EQ(memo.clusters(boxes, 1.0f, 1), cluster_rects(boxes, 1.0f, 1));
  auto moved = boxes;
  moved[3].x += 5;
  EXPECT_EQ(memo.clusters(moved, 3.0f, 1), cluster_rects(moved, 3.0f, 1));
  EXPECT_EQ(memo.known_lists(), 3u);
  EXPECT_EQ(cluster_rects(boxes, 3.0f, 6, &memo), cluster_rects(boxes, 3.0f, 6, nullptr));
  EXPECT_EQ(memo.known_lists(), 3u);
  EXPECT_TRUE(memo.clusters({}, 3.0f, 1).empty());
}

TEST(MergeCloseEdgesTest, ComparesWithTheLastTakenValue) {
  EXPECT_EQ(merge_close_edges({112, 100, 104, 108}, 6.0f), (std::vector<float>{100, 108}));
  EXPECT_EQ(merge_close_edges({10, 15, 17}, 6.0f), (std::vector<float>{10, 17}));
  EXPECT_TRUE(merge_close_edges({}, 6.0f).empty());
}

TEST(AssignItemsToGridTest, EdgesSlackPagesAndBrackets) {
  const std::vector<float> cols{0, 100, 200}, rows{100, 50, 0};
  auto other_page = item("elsewhere", 10, 70);
  other_page.page = 2;
  std::vector<common::TextItem> items = {
      item("left", 90, 70),        // centre 100: on the inner edge, goes left
      other_page,                  // index 1 never placed
      item("far", 300, 70),        // outside every column
      item("(", 110, 20, 4), item("a", 115, 20, 4), item(")", 120, 20, 4),
      item("top", 110, 49),        // within 2 below the inner row edge: upper row
  };
  const auto g = assign_items_to_grid(items, cols, rows, 1);
  EXPECT_EQ(g.cells, (CellGrid{{"left", "top"}, {"", "(a)"}}));
  EXPECT_EQ(g.item_indices, (std::vector<std::size_t>{0, 3, 4, 5, 6}));
}

TEST(AssignItemsToGridTest, AWordInPiecesStaysInTheCellOfItsCentre) {
  // A header centred over three columns, drawn in three pieces that touch,
  // beside two words of the last column apart by a space.
  const std::vector<float> cols{0, 100, 200, 300}, rows{100, 0};
  const std::vector<common::TextItem> items = {item("Co", 80, 70, 20), item("unt milli", 100, 70, 90),
                                               item("ons", 190, 70, 20), item("far", 240, 70, 15),
                                               item("apart", 258, 70, 25)};
  const auto g = assign_items_to_grid(items, cols, rows, 1);
  EXPECT_EQ(g.cells, (CellGrid{{"", "Count millions", "far apart"}}));
}

TEST(AssignItemsToGridTest, ARaisedItemIsWrittenAsSuperscript) {
  auto sup = item("2", 26, 73, 4);
  sup.rise = 3;
  std::vector<common::TextItem> items = {item("x", 20, 70, 6), sup};
  const auto g = assign_items_to_grid(items, {0, 100}, {100, 0}, 1);
  EXPECT_EQ(g.cells[0][0], "x<sup>2</sup>");
}

TEST(AssignItemsToGridTest, RightToLeftCellsReadFromTheRight) {
  std::vector<common::TextItem> items = {item("עולם", 10, 70, 20), item("שלום", 50, 70, 20)};
  const auto g = assign_items_to_grid(items, {0, 100}, {100, 0}, 1);
  EXPECT_EQ(g.cells[0][0], "שלום עולם");
}

TEST(AssignItemsToGridTest, TurnedLabelsLeaveAndUpsideDownItemsStay) {
  const std::vector<float> cols{0, 100}, rows{90, 60, 30, 0};
  auto upside_down = item("flipped", 20, 70);
  upside_down.rotation = 180;
  auto turned = item("Label", 40, 5, 8, 80);  // along all three rows
  turned.rotation = 90;
  const std::vector<common::TextItem> items = {upside_down, turned};
  const auto g = assign_items_to_grid(items, cols, rows, 1);
  EXPECT_EQ(g.cells, (CellGrid{{"flipped"}, {""}, {""}}));
  EXPECT_EQ(g.item_indices, (std::vector<std::size_t>{0}));
}

// One grid row (100 down to 0) over three columns holding the given lines,
// each a label at x 10 and texts at x 110 and 210, 12 points apart.
struct LineRowsCase {
  const char* name;
  std::vector<std::vector<const char*>> lines;
  std::size_t rows;  // rows the grid row becomes
};

TEST(SplitFigureLineRowsTest, LinesOfALabelBesideFiguresAreRows) {
  const std::vector<float> cols{0, 100, 200, 300}, edges{100, 0};
  const std::vector<LineRowsCase> cases = {
      {"four lines of figures", {{"Austria", "109", "0.9"}, {"Germany", "123", "0.8"}, {"Spain", "36", "0"},
                                 {"Total", "537", "0.9"}}, 4},
      {"figures beside a word and a code", {{"Austria", "Single", "25g"}, {"Germany", "Single", "25g"},
                                            {"Spain", "Single", "25g"}}, 3},
      {"marks stand for figures not given", {{"Estonia", "-", ":"}, {"Hungary", "\u2013", "202"},
                                             {"Italy", "334", "2.4"}}, 3},
      {"signs beside prose are no figures", {{"hh", "Acidemie pH", "+"}, {"hh", "Alcalemie pH", "])."},
                                             {"hh", "Other pH", "+"}}, 1},
      {"a wrapped label joins the row above", {{"Austria", "109", "0.9"}, {"and Tyrol", "", ""},
                                               {"Germany", "123", "0.8"}, {"Spain", "36", "0"}}, 3},
      {"two lines are a label and figures wrapped", {{"Austria", "109", "0.9"}, {"Germany", "123", "0.8"}}, 1},
      {"prose in two columns", {{"The first", "words of", "a note"}, {"line of", "text in", "cells"},
                                {"and more", "of it", "here"}}, 1},
      {"ticks without the columns beside", {{"300", "", ""}, {"250", "", ""}, {"200", "", ""}}, 1},
  };
  for (const auto& c : cases) {
    std::vector<common::TextItem> items;
    for (std::size_t l = 0; l < c.lines.size(); ++l)
      for (std::size_t k = 0; k < c.lines[l].size(); ++k)
        if (*c.lines[l][k]) items.push_back(item(c.lines[l][k], 10 + 100.0f * k, 90 - 12.0f * l));
    const auto split = split_figure_line_rows(items, cols, edges, 1);
    ASSERT_EQ(split.edges.size(), c.rows + 1) << c.name;
    EXPECT_EQ(split.origin, std::vector<std::size_t>(c.rows, 0)) << c.name;
    const auto g = assign_items_to_grid(items, cols, split.edges, 1);
    EXPECT_EQ(g.item_indices.size(), items.size()) << c.name;
    // The first row holds the first line, and any line that starts none.
    if (c.rows > 1) {
      EXPECT_TRUE(g.cells[0][0].starts_with(c.lines[0][0])) << c.name;
      EXPECT_EQ(g.cells.back()[0], c.lines.back()[0]) << c.name;
    }
  }
}

// Two charts side by side: their ticks share baselines but reach two of the
// row's six columns, and start no rows.
TEST(SplitFigureLineRowsTest, TicksOfChartsSideBySideStartNoRows) {
  const std::vector<float> cols{0, 50, 100, 150, 200, 250, 300}, edges{100, 0};
  std::vector<common::TextItem> items = {item("Portugal", 60, 90), item("(bp)", 110, 90), item("Spain", 210, 90),
                                         item("Jan-08", 110, 10), item("Jul-08", 160, 10)};
  for (int l = 0; l < 5; ++l) {
    items.push_back(item(std::to_string(300 - 50 * l), 10, 78 - 12.0f * l));
    items.push_back(item(std::to_string(300 - 50 * l), 160, 78 - 12.0f * l));
  }
  EXPECT_EQ(split_figure_line_rows(items, cols, edges, 1).edges, edges);
}

struct SpanningCase {
  const char* name;
  RectBox box;
  CellGrid cells, expected;
};

// Four columns of 100 (0..400), two rows (100..50, 50..0).
TEST(PlaceSpanningBoxTextsTest, AHeaderCentredOverItsColumnsStandsInTheFirst) {
  const std::vector<float> cols{0, 100, 200, 300, 400}, rows{100, 50, 0};
  const CellGrid body{{"", "", "", ""}, {"Austria", "109", "0.9", "x"}};
  auto with_header = [&](CellGrid header_row) {
    CellGrid g = body;
    g[0] = header_row[0];
    return g;
  };
  const std::vector<SpanningCase> cases = {
      {"moved to the box's first column", {100, 50, 200, 50}, with_header({{"Country", "", "2007", ""}}),
       with_header({{"Country", "2007", "", ""}})},
      {"a box over every column is a stripe", {0, 50, 400, 50}, with_header({{"Country", "", "2007", ""}}),
       with_header({{"Country", "", "2007", ""}})},
      {"alone in its row it stays", {100, 50, 200, 50}, with_header({{"", "", "2007", ""}}),
       with_header({{"", "", "2007", ""}})},
      {"two texts in the box stay", {100, 50, 200, 50}, with_header({{"Country", "N", "Pos", ""}}),
       with_header({{"Country", "N", "Pos", ""}})},
      {"a box in another row moves nothing", {100, 0, 200, 50}, with_header({{"Country", "", "2007", ""}}),
       with_header({{"Country", "", "2007", ""}})},
  };
  for (const auto& c : cases) {
    CellGrid g = c.cells;
    place_spanning_box_texts(g, cols, rows, {c.box});
    EXPECT_EQ(g, c.expected) << c.name;
  }
  // A sliver column that holds no text in any row is passed over.
  CellGrid sliver{{"Threshold", "", "", "to air"}, {"Carbon dioxide", "", "100", "-"}};
  place_spanning_box_texts(sliver, cols, rows, {RectBox{100, 50, 300, 50}});
  EXPECT_EQ(sliver, (CellGrid{{"Threshold", "", "to air", ""}, {"Carbon dioxide", "", "100", "-"}}));
}

TEST(ProseSeparatedStacksTest, AParagraphBetweenFramesPartsThem) {
  const std::vector<RectBox> header{{100, 700, 100, 20}, {200, 700, 100, 20}};
  const std::vector<RectBox> total{{100, 600, 100, 20}, {200, 600, 100, 20}};
  const std::vector<RectBox> second_header{{100, 400, 100, 20}, {200, 400, 100, 20}};
  const std::vector<RectBox> second_total{{100, 300, 100, 20}, {200, 300, 100, 20}};
  const std::vector<std::vector<RectBox>> clusters{total, second_header, header, second_total};
  // Body rows between each header and total: cells with gaps between them.
  std::vector<common::TextItem> items = {item("Austria", 105, 660, 40), item("109", 210, 660, 15),
                                         item("Spain", 105, 360, 40), item("36", 210, 360, 15)};
  auto stacks = prose_separated_stacks(clusters, items, 1);
  EXPECT_EQ(stacks.size(), 1u);
  // A paragraph line, in two items that abut, between the two tables.
  items.push_back(item("In 2007, only Italy out of the four", 100, 500, 120));
  items.push_back(item("reporting states found samples", 222, 500, 70));
  stacks = prose_separated_stacks(clusters, items, 1);
  ASSERT_EQ(stacks.size(), 2u);
  EXPECT_EQ(stacks[0].size(), 4u);
  EXPECT_EQ(stacks[0].front().y, 700);
  EXPECT_EQ(stacks[1].front().y, 400);
}

TEST(SplitTwoTextColumnsTest, CutsAColumnHoldingTwoStackedTextColumns) {
  // One ruled column 100..300 over three rows, text at x = 110 and 210, two
  // lines a cell in the first body row; a heading crosses the gap.
  const std::vector<float> columns{0, 100, 300}, rows{100, 80, 50, 20};
  std::vector<common::TextItem> items{item("Region", 10, 90), item("A heading over both halves", 120, 90, 120)};
  for (float y : {70.0f, 60.0f}) {
    items.push_back(item("Alpha", 10, y));
    items.push_back(item("left", 110, y, 40));
    items.push_back(item("right", 210, y, 40));
  }
  items.push_back(item("Beta", 10, 35));
  items.push_back(item("left", 110, 35, 40));
  items.push_back(item("right", 210, 35, 40));
  const auto split = split_two_text_columns(items, columns, rows, 1, 10);
  ASSERT_EQ(split.size(), 4u);
  EXPECT_FLOAT_EQ(split[2], 180.0f);  // midway between 150 and 210
  EXPECT_EQ(split_two_text_columns(items, columns, rows, 1, 3), columns);  // over the edge limit
  // Without a cell stacking lines on both sides nothing reads interleaved.
  std::vector<common::TextItem> single;
  for (const auto& it : items)
    if (it.y != 60.0f) single.push_back(it);
  EXPECT_EQ(split_two_text_columns(single, columns, rows, 1, 10), columns);
  // A body item across the gap closes it.
  items.push_back(item("a line across the whole column", 105, 30, 190));
  EXPECT_EQ(split_two_text_columns(items, columns, rows, 1, 10), columns);
}

TEST(HeaderLineAboveTest, AHeaderLineInTheColumnsJoinsTheTable) {
  const std::vector<float> cols{100, 200, 300, 400}, rows{500, 480, 460, 440};
  const std::vector<common::TextItem> header = {item("Cell", 110, 506, 30), item("Separator", 210, 506, 50),
                                        item("Cycles", 310, 506, 40)};
  auto h = header_line_above(header, 1, cols, rows, {});
  ASSERT_TRUE(h);
  EXPECT_EQ(h->cells, (std::vector<std::string>{"Cell", "Separator", "Cycles"}));
  EXPECT_EQ(h->item_indices, (std::vector<std::size_t>{0, 1, 2}));
  // A line of running text across the columns is the paragraph above.
  EXPECT_FALSE(header_line_above({item("Measurements of the separator stage", 110, 506, 250)}, 1, cols, rows, {}));
  // One column of three is too few; a line far above is not the header.
  EXPECT_FALSE(header_line_above({item("Cell", 110, 506, 30)}, 1, cols, rows, {}));
  EXPECT_FALSE(header_line_above({item("Cell", 110, 560, 30), item("Cycles", 310, 560, 40)}, 1, cols, rows, {}));
  // Items the table already holds are not taken twice.
  EXPECT_FALSE(header_line_above(header, 1, cols, rows, {0, 1, 2}));
}

TEST(RtlCellsTest, MostlyRightToLeftLetters) {
  struct Case {
    std::vector<std::string> texts;
    bool rtl;
  } cases[] = {{{"שלום", "PDF"}, true},   {{"אב", "ab"}, false},    {{"123", "!?"}, false},
               {{"中文"}, false},         {{"\u064B", "a"}, false}, {{"مرحبا"}, true}};
  for (const auto& c : cases) {
    std::vector<common::TextItem> items;
    for (const auto& t : c.texts) items.push_back(item(t, 0, 0));
    std::vector<IndexedItem> entries;
    for (std::size_t i = 0; i < items.size(); ++i) entries.emplace_back(i, &items[i]);
    EXPECT_EQ(items_text_mostly_rtl(entries), c.rtl) << c.texts[0];
  }
}

TEST(RtlCellsTest, VisualOrderCutsLinesFromTheirFirstEntry) {
  const std::string alef = "\u05D0", bet = "\u05D1", gimel = "\u05D2";
  struct Case {
    std::vector<float> ys;  // of alef, bet and gimel, set left to right
    std::vector<std::size_t> want;
  } cases[] = {
      // 697.5 lies within 2 of 699 but 2.5 below the line's first entry.
      {{700, 699, 697.5f}, {1, 0, 2}},
      {{700, 698.5f, 697}, {1, 0, 2}},
      // Within 2 of the first entry: one line, read right to left.
      {{700, 699, 698}, {2, 1, 0}},
      // Lines from the top of the page down.
      {{690, 700, 700}, {2, 1, 0}},
  };
  for (const auto& c : cases) {
    std::vector<common::TextItem> items = {item(alef, 100, c.ys[0]), item(bet, 200, c.ys[1]),
                                           item(gimel, 300, c.ys[2])};
    std::vector<IndexedItem> entries;
    for (std::size_t i = 0; i < items.size(); ++i) entries.emplace_back(i, &items[i]);
    sort_indexed_items_visual_order(entries);
    std::vector<std::size_t> got;
    for (const auto& e : entries) got.push_back(e.first);
    EXPECT_EQ(got, c.want) << c.ys[0] << " " << c.ys[1] << " " << c.ys[2];
  }
}

TEST(OrderingsTest, NaNKeysCompareEqualAndTheSortCompletes) {
  std::vector<common::TextItem> items;
  for (int i = 0; i < 40; ++i) items.push_back(item("t", static_cast<float>(40 - i), i % 3 == 0 ? kNaN : float(i % 5)));
  std::vector<ItemEntry> entries;
  for (std::size_t i = 0; i < items.size(); ++i) entries.emplace_back(i, &items[i]);
  sort_indexed_items_by_baseline_then_x(entries);
  std::vector<bool> seen(items.size());
  for (const auto& e : entries) seen[e.first] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 40);
}

TEST(OrderingsTest, CellKeysAHairApartAreOneLineReadByX) {
  // A raised unit whose key, its baseline less its rise, lands 0.05 above
  // or below its base's: the line reads by x either way. A second line a
  // full line below stays after the first.
  for (const float off : {0.05f, -0.05f}) {
    std::vector<common::TextItem> items = {item("Area (m", 100, 700, 30), item("2", 130, 703.5f + off, 4),
                                           item(")", 134, 700, 3), item("next", 100, 688, 20)};
    items[1].rise = 3.5f;
    std::vector<ItemEntry> entries;
    for (std::size_t i = items.size(); i-- > 0;) entries.emplace_back(i, &items[i]);
    tables::sort_cell_entries_by_line(entries);
    std::vector<std::size_t> got;
    for (const auto& e : entries) got.push_back(e.first);
    EXPECT_EQ(got, (std::vector<std::size_t>{0, 1, 2, 3})) << off;
  }
}

TEST(TextColumnPositionsTest, GroupsRunStartsAndKeepsSupportedOnes) {
  std::vector<common::TextItem> items;
  for (int r = 0; r < 4; ++r) {
    items.push_back(item("a", 100, 100.0f + 10 * r));
    items.push_back(item("b", 300, 100.0f + 10 * r));
  }
  std::vector<ItemEntry> entries;
  for (std::size_t i = 0; i < items.size(); ++i) entries.emplace_back(i, &items[i]);
  EXPECT_EQ(text_column_positions(entries), (std::vector<float>{100, 300}));
  // Words 1 unit apart continue one run: one column only.
  std::vector<common::TextItem> line = {item("one", 100, 100, 20), item("two", 121, 100, 20)};
  std::vector<ItemEntry> le = {{0, &line[0]}, {1, &line[1]}};
  EXPECT_EQ(text_column_positions(le), (std::vector<float>{100}));
}

TEST(SupportedPositionsTest, AgreesWithCountingEveryItem) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-50, 650);
  std::vector<common::TextItem> items;
  for (int i = 0; i < 400; ++i) items.push_back(item("w", i % 37 == 0 ? kNaN : x(rng), 0));
  std::vector<const common::TextItem*> refs;
  for (const auto& it : items) refs.push_back(&it);
  std::vector<float> positions{kNaN, kInf, -kInf};
  for (int i = 0; i < 60; ++i) positions.push_back(x(rng));
  for (float tol : {0.5f, 15.0f, 50.0f, kInf})
    for (std::size_t required : {1u, 3u, 8u}) {
      std::vector<float> expected;
      for (float p : positions) {
        std::size_t n = 0;
        for (const auto* it : refs) n += std::fabs(it->x - p) < tol;
        if (n >= required) expected.push_back(p);
      }
      const auto got = extractor::supported_positions(positions, refs, tol, required);
      ASSERT_EQ(got.size(), expected.size()) << tol << " " << required;
      for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]);
    }
}

TEST(AnyNonFiniteTest, LooksAtAllFourValues) {
  using extractor::content_stream::any_non_finite;
  const float big = std::numeric_limits<float>::max();
  struct Case {
    std::pair<float, float> a, b;
    bool expected;
  } cases[] = {{{0, 1e30f}, {-5, 5}, false}, {{big, -0.0f}, {0, 0}, false}, {{kInf, 0}, {0, 0}, true},
               {{0, 0}, {0, -kInf}, true},   {{0, -kNaN}, {0, 0}, true},       {{0, 0}, {kNaN, 0}, true}};
  for (const auto& c : cases) EXPECT_EQ(any_non_finite(c.a, c.b), c.expected);
}

TEST(ChartLikeTest, BarGroupsAndTheirCounterfeits) {
  auto bars = [](std::vector<float> heights, float step) {
    std::vector<RectBox> b;
    for (std::size_t i = 0; i < heights.size(); ++i) b.push_back({step * static_cast<float>(i), 0, 10, heights[i]});
    return b;
  };
  const std::vector<common::TextItem> none;
  EXPECT_TRUE(cluster_is_chart_like(none, bars({20, 40, 60, 80}, 20), 1));
  EXPECT_FALSE(cluster_is_chart_like(none, bars({20, 40, 60}, 20), 1));
  EXPECT_FALSE(cluster_is_chart_like(none, bars({20, 40, 60, 80}, 14), 1));  // 4 apart, under half a bar
  EXPECT_FALSE(cluster_is_chart_like(none, bars({50, 50, 50, 50}, 20), 1));  // equal bars are cells
  std::vector<common::TextItem> words = {item("Revenue 2023", 0, 5, 10), item("Revenue 2023", 20, 5, 10),
                                 item("Revenue 2023", 40, 5, 10), item("Revenue 2023", 60, 5, 10)};
  EXPECT_FALSE(cluster_is_chart_like(words, bars({20, 40, 60, 80}, 20), 1));
  std::vector<common::TextItem> numbers = {item("12.5%", 0, 5, 10), item("7", 20, 5, 10), item("9", 40, 5, 10),
                                   item("11", 60, 5, 10)};
  EXPECT_TRUE(cluster_is_chart_like(numbers, bars({20, 40, 60, 80}, 20), 1));
}

TEST(ChartLikeTest, ThicknessWindowsOfManyDistinctWidths) {
  // Bars 10.00 to 10.02 wide (every width distinct) with rising heights: all
  // in one thickness window, judged once, still a bar group.
  std::vector<RectBox> bars;
  for (int i = 0; i < 40; ++i)
    bars.push_back({20.0f * static_cast<float>(i), 0, 10.0f + 0.0005f * static_cast<float>(i), 10.0f + 5.0f * static_cast<float>(i)});
  EXPECT_TRUE(cluster_is_chart_like({}, bars, 1));
  // Abutting cells of one size in rows are a grid, whatever their widths.
  std::vector<RectBox> cells;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c)
      cells.push_back({10.0f * static_cast<float>(c), 10.0f * static_cast<float>(r), 10.0f + 0.001f * static_cast<float>(r * 6 + c), 10});
  EXPECT_FALSE(cluster_is_chart_like({}, cells, 1));
}

TEST(ChartRegionsTest, FiveRectanglesGiveNone) {
  std::vector<common::PageRect> rects;
  for (int i = 0; i < 5; ++i) rects.push_back({100.0f + 15 * i, 100, 10, 20.0f + 20 * i, 1});
  EXPECT_TRUE(chart_regions({}, rects, 1).empty());
}

// Six stacked boxes with one label each, as items and rects of page 1.
void stacked_page(std::vector<common::TextItem>& items, std::vector<common::PageRect>& rects) {
  const char* labels[6] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
  for (int i = 0; i < 6; ++i) {
    rects.push_back({100, 600 - 25.0f * i, 200, 20, 1});
    items.push_back(item(labels[i], 110, 606 - 25.0f * i, 30));
  }
}

TEST(DetectRectTablesTest, ItemIndicesPointIntoTheGivenItemsPastImages) {
  std::vector<common::TextItem> items, with_image;
  std::vector<common::PageRect> rects;
  stacked_page(items, rects);
  common::TextItem image = item("", 0, 0, 50, 50);
  image.kind = common::TextItemKind::Image;
  with_image.push_back(image);
  with_image.insert(with_image.end(), items.begin(), items.end());
  const auto r = detect_rect_tables(with_image, rects, 1);
  ASSERT_EQ(r.tables.size(), 1u);
  ASSERT_EQ(r.tables[0].item_indices.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    const std::size_t i = r.tables[0].item_indices[k];
    ASSERT_LT(i, with_image.size());
    EXPECT_EQ(with_image[i].text, r.tables[0].cells[k][0]);
  }
}

TEST(DetectRectTablesTest, NonFiniteRectanglesAreSkipped) {
  std::vector<common::TextItem> items;
  std::vector<common::PageRect> rects;
  stacked_page(items, rects);
  const auto plain = detect_rect_tables(items, rects, 1);
  rects.insert(rects.begin(), common::PageRect{kNaN, 600, 200, 20, 1});
  rects.push_back({100, kInf, 200, 20, 1});
  const auto r = detect_rect_tables(items, rects, 1);
  ASSERT_EQ(r.tables.size(), 1u);
  EXPECT_EQ(r.tables[0].cells, plain.tables[0].cells);
}

TEST(DetectRectTablesTest, SmallPagesGiveNoTables) {
  std::vector<common::TextItem> items;
  std::vector<common::PageRect> rects;
  stacked_page(items, rects);
  rects.resize(5);
  EXPECT_TRUE(detect_rect_tables(items, rects, 1).tables.empty());
  // Rectangles thinner than five points never become boxes.
  std::vector<common::PageRect> thin;
  for (int i = 0; i < 10; ++i) thin.push_back({100, 600 - 25.0f * i, 200, 4.9f, 1});
  EXPECT_TRUE(detect_rect_tables(items, thin, 1).tables.empty());
  EXPECT_TRUE(detect_rect_tables({}, {}, 1).tables.empty());
}

TEST(BoxFromRectTest, NegativeSizesAreNormalised) {
  const auto b = box_from_rect({100, 50, -20, -10, 1});
  ASSERT_TRUE(b);
  EXPECT_EQ(b->x, 80);
  EXPECT_EQ(b->y, 40);
  EXPECT_EQ(b->width, 20);
  EXPECT_EQ(b->height, 10);
}

TEST(PageBackgroundTest, StrictAndLooseRemoval) {
  std::vector<RectBox> boxes(8, RectBox{0, 0, 600, 800});
  for (int i = 0; i < 4; ++i) boxes.push_back({100.0f + 10 * i, 100, 10, 10});
  EXPECT_EQ(remove_page_background_rects(boxes, false).size(), 4u);
  EXPECT_EQ(remove_page_background_rects(boxes, true).size(), 12u);  // 8 of 12 is under three quarters
  boxes.erase(boxes.begin());
  EXPECT_EQ(remove_page_background_rects(boxes, false).size(), 11u);  // seven are not enough
}

TEST(RowCountersTest, NumberedProseAndContinuedFirstCells) {
  const CellGrid numbered = {{"(12)"}, {"1234."}, {"A."}, {"a) item"}, {"Results"}};
  EXPECT_EQ(count_numbered_first_cells(numbered), 3u);
  const CellGrid prose = {{"The results"}, {"THE RESULTS"}, {"Results:"}};
  EXPECT_EQ(count_prose_first_cells(prose), 2u);
  EXPECT_EQ(count_sentence_continuations({{"ends,"}, {"Next"}}), 1u);
  EXPECT_EQ(count_sentence_continuations({{"ends."}, {"next"}}), 0u);
  EXPECT_EQ(count_sentence_continuations({{"ends"}, {"next"}}), 1u);
}

}  // namespace
}  // namespace folioscan::tables::detect_rects
