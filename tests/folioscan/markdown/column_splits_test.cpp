// Side-by-side splits, prose gutters and column membership of rectangles.
#include <gtest/gtest.h>

#include <random>

#include "driver_items.h"
#include "folioscan/markdown/column_splits.h"

namespace folioscan::markdown {
namespace {

using testing::text_at;

// `n` items 100 wide at x, one every 12 down from 700.
void add_column(std::vector<common::TextItem>& items, float x, std::size_t n, const std::string& text = "aaaaaaaaaaaaaaaaaaaa",
                float dy = 0) {
  for (std::size_t i = 0; i < n; ++i) items.push_back(text_at(text, x, 700 - 12 * static_cast<float>(i) + dy));
}

TEST(ColumnSplitsTest, TwoColumnsSplitAtTheGutterFromFortyItems) {
  std::vector<common::TextItem> items;
  add_column(items, 50, 20);
  add_column(items, 320, 19);
  EXPECT_TRUE(detect_side_by_side_split(items).empty());  // 39 items
  add_column(items, 320, 1, "aaaaaaaaaaaaaaaaaaaa", -400);
  const auto ranges = detect_side_by_side_split(items);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], (ColumnRange{50, 185}));
  EXPECT_EQ(ranges[1], (ColumnRange{185, 320}));
}

TEST(ColumnSplitsTest, ThreeColumnsGiveNoSplit) {
  std::vector<common::TextItem> items;
  add_column(items, 50, 20);
  add_column(items, 250, 20);
  add_column(items, 450, 20);
  EXPECT_TRUE(detect_side_by_side_split(items).empty());
}

TEST(ColumnSplitsTest, FiguresBesideTheirLabelsAreATableNotColumns) {
  for (const float dy : {0.0f, 6.0f}) {
    std::vector<common::TextItem> items;
    add_column(items, 50, 20, "Revenue of the year");
    add_column(items, 320, 20, "(1,250.00)", dy);
    EXPECT_EQ(detect_side_by_side_split(items).empty(), dy == 0.0f) << dy;
  }
}

TEST(ColumnSplitsTest, RowSharingMatchesTheAllPairsCount) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> y(0, 300);
  std::vector<common::TextItem> a, b;
  for (int i = 0; i < 300; ++i) a.push_back(text_at("a", 0, std::round(y(rng))));
  for (int i = 0; i < 200; ++i) b.push_back(text_at("b", 0, std::round(y(rng)) + 0.5f));
  a.push_back(text_at("nan", 0, std::nanf("")));
  ItemRefs ra, rb;
  for (const auto& it : a) ra.push_back(&it);
  for (const auto& it : b) rb.push_back(&it);
  for (const float tol : {0.5f, 1.0f, 5.0f}) {
    std::size_t brute = 0;
    for (const auto* t : ra)
      for (const auto* o : rb)
        if (std::fabs(o->y - t->y) < tol) {
          ++brute;
          break;
        }
    EXPECT_EQ(count_row_sharing_items(ra, rb, tol), brute) << tol;
  }
}

std::vector<common::TextItem> prose_columns(float left_x, float right_x, std::size_t left_n = 6) {
  std::vector<common::TextItem> items;
  for (std::size_t i = 0; i < left_n; ++i)
    items.push_back(text_at("the quick brown fox jumps over", left_x, 700 - 20 * static_cast<float>(i)));
  for (std::size_t i = 0; i < 6; ++i)
    items.push_back(text_at("the quick brown fox jumps over", right_x, 700 - 20 * static_cast<float>(i)));
  return items;
}

TEST(ColumnSplitsTest, ProseGutterNeedsTwelveProseLinesInTwoColumns) {
  EXPECT_EQ(find_prose_gutter(prose_columns(50, 300)), 175.0f);
  EXPECT_FALSE(find_prose_gutter(prose_columns(50, 300, 5)));
  EXPECT_FALSE(find_prose_gutter(prose_columns(50, 160)));  // under 120 apart
  EXPECT_FALSE(is_prose_item(text_at("only three words", 0, 0)));
  EXPECT_TRUE(is_prose_item(text_at("four words of prose", 0, 0)));
}

TEST(ColumnSplitsTest, ABoxSpansAGutterFortyInsideOnBothSides) {
  const PageBox box{100, 100, 300, 200};
  EXPECT_TRUE(box_spans_gutter(prose_columns(80, 300), box));   // gutter 190
  EXPECT_FALSE(box_spans_gutter(prose_columns(20, 240), box));  // gutter 130
}

TEST(ColumnSplitsTest, RectanglesInAColumn) {
  struct Case {
    float x, width;
    std::uint32_t page;
    bool in;
  };
  // Column 100..300, 200 wide.
  const Case cases[] = {{81, 20, 1, true},   {80, 20, 1, false},  {174, 180, 1, true},
                        {175, 180, 1, false}, {120, 20, 2, false}, {320, -40, 1, true}};
  for (const auto& c : cases)
    EXPECT_EQ(rect_in_column({c.x, 0, c.width, 5, c.page}, 1, 100, 300, 200), c.in) << c.x << " " << c.width;
}

}  // namespace
}  // namespace folioscan::markdown
