// Side-by-side splits, prose gutters and column membership of rectangles.
#include <gtest/gtest.h>

#include <random>

#include "driver_items.h"
#include "folioscan/markdown/column_splits.h"
#include "folioscan/markdown/page_bands.h"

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

// A page of justified prose in two columns whose lines break into several
// runs (an italic word, a figure): left edges then lie all over each column.
// `right_lines` lines of the right column, a title across both.
struct TwoColumnPage {
  std::size_t left_lines = 30;
  std::size_t right_lines = 30;
  float gutter = 12;        // white between the columns
  std::size_t runs = 3;     // runs a line breaks into
  float run_gap = 2.5f;     // white between the runs of one line
  bool title = true;
};

std::vector<TextItem> two_column_page(const TwoColumnPage& p) {
  const float width = 240, left = 57, right = left + width + p.gutter;
  std::vector<TextItem> items;
  if (p.title) items.push_back(text_at("A title set across both of the columns here", 150, 740));
  auto add_line = [&](float x, float y) {
    const float run = (width - p.run_gap * static_cast<float>(p.runs - 1)) / static_cast<float>(p.runs);
    for (std::size_t r = 0; r < p.runs; ++r) {
      TextItem it = text_at("words of the running prose", x + static_cast<float>(r) * (run + p.run_gap), y);
      it.width = run;
      items.push_back(it);
    }
  };
  for (std::size_t i = 0; i < p.left_lines; ++i) add_line(left, 700 - 12 * static_cast<float>(i));
  for (std::size_t i = 0; i < p.right_lines; ++i) add_line(right, 700 - 12 * static_cast<float>(i));
  items.push_back(text_at("7", 300, 40));  // the page number, in the gutter
  return items;
}

TEST(ColumnSplitsTest, TheWhiteGutterSplitsWhereLeftEdgesCannot) {
  const struct {
    const char* what;
    TwoColumnPage page;
    bool split;
  } cases[] = {
      {"full columns", {}, true},
      {"a right column of two lines", {30, 2}, true},
      {"uneven columns", {30, 9}, true},
      {"an 8-point gutter", {30, 30, 8}, true},
      {"a page of 24 items", {5, 3, 12, 3, 2.5f, false}, true},
      {"lines of single runs", {30, 30, 12, 1}, true},
      {"one run a word, as justified lines break", {30, 30, 12, 6, 6}, false},
      {"a column of one line", {30, 1}, false},
      {"no gutter: one column", {30, 0}, false},
  };
  for (const auto& c : cases) {
    const auto items = two_column_page(c.page);
    const auto ranges = detect_side_by_side_split(items);
    ASSERT_EQ(ranges.size(), c.split ? 2u : 0u) << c.what;
    if (!c.split) continue;
    const float gutter_mid = 57 + 240 + c.page.gutter / 2;
    EXPECT_NEAR(ranges[0].second, gutter_mid, 0.5f) << c.what;
    EXPECT_EQ(ranges[1].first, ranges[0].second) << c.what;
    // The right range reaches the right column's right edge.
    EXPECT_NEAR(ranges[1].second, 57 + 480 + c.page.gutter, 0.5f) << c.what;
  }
}

TEST(ColumnSplitsTest, TwoWhiteGuttersOrLabelsBesideFiguresGiveNoSplit) {
  // Three columns of prose.
  std::vector<TextItem> three;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 20; ++i) {
      TextItem it = text_at("words of the running prose", 57 + 170.0f * static_cast<float>(c), 700 - 12.0f * i);
      it.width = 160;
      three.push_back(it);
    }
  EXPECT_TRUE(detect_side_by_side_split(three).empty());
  // A price list: names on the left, each price at the right margin of its row.
  std::vector<TextItem> prices;
  for (int i = 0; i < 30; ++i) {
    prices.push_back(text_at("Domaine de Montvac Melodine 2016", 57, 700 - 12.0f * i));
    prices.push_back(text_at("10.50", 500, 700 - 12.0f * i));
  }
  EXPECT_TRUE(detect_side_by_side_split(prices).empty());
}

// A table set across both columns, its rules drawn a cell at a time: the
// split page keeps it whole in a region of its own, and a head rule above the
// columns makes no such region.
TEST(ColumnSplitsTest, ATableAcrossTheGutterStaysWhole) {
  // The columns' prose above and below a table set between y 525 and 455.
  std::vector<TextItem> items;
  for (const float x : {57.0f, 309.0f})
    for (int i = 0; i < 26; ++i) {
      TextItem it = text_at("words of the running prose", x, i < 13 ? 700 - 12.0f * i : 430 - 12.0f * (i - 13));
      it.width = 240;
      items.push_back(it);
    }
  for (int r = 0; r < 4; ++r)
    for (const float x : {120.0f, 250.0f, 330.0f, 420.0f})
      items.push_back(text_at("12.5", x, 515 - 15.0f * static_cast<float>(r)));
  const auto ranges = detect_side_by_side_split(items);
  ASSERT_EQ(ranges.size(), 2u);
  std::vector<PageRect> rects;
  for (const float y : {525.0f, 510.0f, 455.0f})
    for (const float x : {100.0f, 200.0f, 300.0f, 400.0f}) rects.push_back({x, y, 100, 0.5f, 1});
  const std::vector<LineSegment> head_rule = {{57, 760, 537, 760, 1}};
  const auto bands = split_page_into_bands(1, items, items, {}, rects, head_rule);
  ASSERT_TRUE(bands.was_split);
  ASSERT_EQ(bands.bands.size(), 3u);
  const PageRegion& table = bands.bands[2];
  EXPECT_EQ(table.items.size(), 16u);
  EXPECT_EQ(table.rects.size(), rects.size());
  for (std::size_t k = 0; k < table.items.size(); ++k) {
    EXPECT_EQ(table.items[k].text, "12.5");
    EXPECT_EQ(items[table.item_indices[k]].text, "12.5");
  }
  // The columns keep their prose and none of the table; indices name the
  // page's own items.
  for (std::size_t b = 0; b < 2; ++b) {
    EXPECT_EQ(bands.bands[b].items.size(), 26u) << b;
    for (std::size_t k = 0; k < bands.bands[b].items.size(); ++k) {
      EXPECT_NE(bands.bands[b].items[k].text, "12.5") << b;
      EXPECT_EQ(items[bands.bands[b].item_indices[k]].y, bands.bands[b].items[k].y) << b;
    }
  }
  // Without the table's rules the page splits into its two columns only.
  EXPECT_EQ(split_page_into_bands(1, items, items, {}, {}, head_rule).bands.size(), 2u);
}

}  // namespace
}  // namespace folioscan::markdown
