// Whole pages through the rectangle detector: zebra stripes, separate
// stripes, stacked boxes and bar charts drawn with exact geometry.
#include <gtest/gtest.h>

#include "rect_page.h"

namespace folioscan::tables::testing {
namespace {

// Draws shaded rectangles and text with known coordinates and checks what the detectors make of
// the whole page: a table with its cells, a chart region, or nothing. Each test first writes its
// fills in grey, then switches to black for the text, because the fill colour stays in force until
// it is changed. Pairs of pages that differ in one trait, such as the labels in the boxes or an
// added background, show what tips the decision.
std::string stripe_row_text(int r, float baseline) {
  std::string s;
  s += text_op(110, baseline, "Item" + std::to_string(r));
  s += text_op(210, baseline, std::to_string(100 + r));
  s += text_op(310, baseline, "City" + std::to_string(r));
  return s;
}

TEST(RectPagesTest, AbuttingStripesWithThreeTextColumnsMakeARowStripeTable) {
  std::string c = "0.9 g\n";
  constexpr int kRows = 8;
  // The step equals the height of 20, so the stripes touch. Each baseline lies 6 above its
  // stripe's lower edge.
  for (int r = 0; r < kRows; ++r) c += rect_op(100, 600 - 20.0f * r, 300, 20);
  c += "0 g\n";
  for (int r = 0; r < kRows; ++r) c += stripe_row_text(r, 606 - 20.0f * r);
  const auto page = run_rect_page(c);
  ASSERT_EQ(page.result.tables.size(), 1u);
  const auto& t = page.result.tables[0];
  EXPECT_EQ(t.columns.size(), 3u);
  ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(kRows));
  ASSERT_EQ(t.cells.size(), static_cast<std::size_t>(kRows));
  for (int r = 0; r < kRows; ++r)
    EXPECT_EQ(t.cells[r], (std::vector<std::string>{"Item" + std::to_string(r), std::to_string(100 + r),
                                                     "City" + std::to_string(r)}));
  EXPECT_FALSE(t.is_contents_table);
  EXPECT_TRUE(page.result.hints.empty());
  EXPECT_TRUE(page.charts.empty());
  // Rows run top first.
  EXPECT_GT(t.rows.front(), t.rows.back());
}

// A frame shaded only for its header, its body and its total: each line of
// the body, a label beside figures, is a row of its own.
TEST(RectPagesTest, EachBodyLineOfAFrameShadedAtItsEndsIsARow) {
  const std::vector<std::vector<std::string>> body = {
      {"Austria", "109", "0.9"}, {"Germany", "123", "0.8"}, {"Spain", "36", "0"}, {"Italy", "334", "2.4"}};
  std::string c = "0.9 g\n";
  for (int k = 0; k < 3; ++k) {
    c += rect_op(100 + 100.0f * k, 680, 100, 20);  // header
    c += rect_op(100 + 100.0f * k, 600, 100, 80);  // body, one shade a column
    c += rect_op(100 + 100.0f * k, 580, 100, 20);  // total
  }
  c += "0 g\n";
  c += text_op(110, 686, "Country") + text_op(210, 686, "N") + text_op(310, 686, "Pos");
  // The baselines 666, 648, 630 and 612 all lie inside the one body rectangle from 600 to 680, so
  // these rows can come only from the text, not from rectangle edges.
  for (std::size_t r = 0; r < body.size(); ++r)
    for (std::size_t k = 0; k < 3; ++k) c += text_op(110 + 100.0f * k, 666 - 18.0f * r, body[r][k]);
  c += text_op(110, 586, "Total") + text_op(210, 586, "602") + text_op(310, 586, "1.1");
  const auto page = run_rect_page(c);
  ASSERT_EQ(page.result.tables.size(), 1u);
  const auto& t = page.result.tables[0];
  ASSERT_EQ(t.cells.size(), 6u);
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"Country", "N", "Pos"}));
  for (std::size_t r = 0; r < body.size(); ++r) EXPECT_EQ(t.cells[r + 1], body[r]);
  EXPECT_EQ(t.cells[5], (std::vector<std::string>{"Total", "602", "1.1"}));
  EXPECT_EQ(t.rows.size(), 6u);
}

TEST(RectPagesTest, SixteenSeparateStripesGiveTheRowStripeFallback) {
  std::string c = "0.9 g\n";
  constexpr int kRows = 16;
  // A step of 30 with a height of 20 leaves 10 between stripes.
  for (int r = 0; r < kRows; ++r) c += rect_op(100, 700 - 30.0f * r, 300, 20);
  c += "0 g\n";
  for (int r = 0; r < kRows; ++r) c += stripe_row_text(r, 706 - 30.0f * r);
  const auto page = run_rect_page(c);
  ASSERT_EQ(page.result.tables.size(), 1u);
  const auto& t = page.result.tables[0];
  EXPECT_EQ(t.columns.size(), 3u);
  // More than 16 rows are allowed, so the rows with a filled first cell are counted instead. The
  // 48 items are 16 rows of three texts.
  EXPECT_GE(t.rows.size(), 16u);
  std::size_t filled_rows = 0;
  for (const auto& row : t.cells) filled_rows += !row[0].empty();
  EXPECT_EQ(filled_rows, 16u);
  EXPECT_EQ(t.item_indices.size(), 48u);
}

TEST(RectPagesTest, SixStackedBoxesWithShortLabelsMakeAOneColumnTable) {
  const char* labels[6] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
  std::string c = "0.9 g\n";
  for (int i = 0; i < 6; ++i) c += rect_op(100, 600 - 25.0f * i, 200, 20);
  c += "0 g\n";
  for (int i = 0; i < 6; ++i) c += text_op(110, 606 - 25.0f * i, labels[i]);
  const auto page = run_rect_page(c);
  ASSERT_EQ(page.result.tables.size(), 1u);
  const auto& t = page.result.tables[0];
  ASSERT_EQ(t.columns.size(), 1u);
  // The column stands at the middle of the boxes, 100 + 200 / 2, not at their left edge or at the
  // text's start of 110.
  EXPECT_FLOAT_EQ(t.columns[0], 200.0f);
  ASSERT_EQ(t.cells.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.cells[i], std::vector<std::string>{labels[i]});
}

TEST(RectPagesTest, StackedBoxesHoldingANumberedListAreNoTable) {
  std::string c = "0.9 g\n";
  for (int i = 0; i < 6; ++i) c += rect_op(100, 600 - 25.0f * i, 200, 20);
  c += "0 g\n";
  // The boxes are those of the table test above; only the numbering in the labels differs, so it
  // is what rules the table out.
  for (int i = 0; i < 6; ++i) c += text_op(110, 606 - 25.0f * i, "(" + std::to_string(i + 1) + ") Step");
  EXPECT_TRUE(run_rect_page(c).result.tables.empty());
}

std::string bar_chart() {
  std::string c = "0.5 g\n";
  const float heights[6] = {20, 55, 35, 90, 60, 120};
  // All bars share the base 100 and differ only in height, with 5 between neighbours. The labels
  // at 102 fit even in the shortest bar, which is 20 high.
  for (int i = 0; i < 6; ++i) c += rect_op(100 + 15.0f * i, 100, 10, heights[i]);
  c += "0 g\n";
  for (int i = 0; i < 6; ++i) c += text_op(100 + 15.0f * i, 102, std::to_string(10 + i), 5);
  return c;
}

TEST(RectPagesTest, BarsOfDifferentHeightsAreAChartNotATable) {
  const auto page = run_rect_page(bar_chart());
  EXPECT_TRUE(page.result.tables.empty());
  ASSERT_EQ(page.charts.size(), 1u);
  // The last bar starts at 100 + 15 * 5 = 175 and is 10 wide, which gives 185; the tallest bar
  // reaches 100 + 120 = 220.
  EXPECT_EQ(page.charts[0], (detect_rects::ChartRegion{100, 100, 185, 220}));
}

TEST(RectPagesTest, APageBackgroundDoesNotWidenTheChartRegion) {
  // The background fills the whole 612 by 792 page and is painted first, under the bars. The
  // expected region is the same as without it.
  const auto page = run_rect_page("1 g\n" + rect_op(0, 0, 612, 792) + bar_chart());
  EXPECT_TRUE(page.result.tables.empty());
  ASSERT_EQ(page.charts.size(), 1u);
  EXPECT_EQ(page.charts[0], (detect_rects::ChartRegion{100, 100, 185, 220}));
}

TEST(RectPagesTest, ARectangleWithAnInfiniteCornerIsNotCollected) {
  // The first operand overflows single precision.
  const auto page = run_rect_page("1" + std::string(45, '0') + " 100 50 50 re f\n" + rect_op(10, 10, 50, 50));
  ASSERT_EQ(page.extraction.rects.size(), 1u);
  EXPECT_FLOAT_EQ(page.extraction.rects[0].x, 10.0f);
}

}  // namespace
}  // namespace folioscan::tables::testing
