// The page assembly's orderings, bands and column windows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driver_items.h"
#include "folioscan/markdown/page_bands.h"
#include "folioscan/markdown/page_orderings.h"
#include "folioscan/support/float_nan.h"

namespace folioscan::markdown {
namespace {

using testing::line_at;
using testing::text_at;

using ::folioscan::testing::kNaN;

// Checks the helpers that order lines and bands, and those that pick out what belongs to a column.
// The ordering tests read the result back as a string of one-letter texts, so both the sort key
// and the handling of ties show. The selection tests place values on and just past each limit, and
// several add a NaN or an item of another page that must drop out. Together they fix which ends
// are inclusive and which order is kept. Here "a" stays before "c" on page 3 although it is lower,
// since height plays no part.
TEST(PageOrderingsTest, LinesByPageKeepEachPagesOrder) {
  std::vector<TextLine> lines{line_at(1, 3, "a"), line_at(2, 1, "b"), line_at(3, 3, "c"), line_at(4, 2, "d")};
  order_lines_by_page(lines);
  std::string got;
  for (const auto& l : lines) got += l.items[0].text;
  EXPECT_EQ(got, "bdac");
}

TEST(PageOrderingsTest, LinesByHeightPutNaNFirstAndKeepTies) {
  std::vector<TextLine> lines{line_at(700, 1, "a"), line_at(kNaN, 1, "b"), line_at(700, 1, "c"), line_at(12, 1, "d")};
  // NaN compares false with everything, so a plain greater-than would not give the sort a valid
  // order; it needs a fixed place, here the front. The two lines at 700 stay as "a", "c".
  order_lines_by_y_desc(lines);
  std::string got;
  for (const auto& l : lines) got += l.items[0].text;
  EXPECT_EQ(got, "bacd");
}

TEST(PageOrderingsTest, ChartBandsAreSortedTopDownAndMerged) {
  // The band takes the box's vertical range, 100 to 200, widened by 8 at both ends.
  EXPECT_EQ(chart_bands({{50, 100, 300, 200}}), (std::vector<Band>{{92, 208}}));
  std::vector<Band> bands{{92, 208}, {400, 520}, {190, 260}};
  order_bands_top_down(bands);
  EXPECT_EQ(bands, (std::vector<Band>{{400, 520}, {190, 260}, {92, 208}}));
  // Merging is given bands already sorted by top. 190 to 260 overlaps 92 to 208, so they join as
  // 92 to 260, while 400 to 520 stays apart.
  EXPECT_EQ(merge_bands_top_down(bands), (std::vector<Band>{{400, 520}, {92, 260}}));
  std::vector<Band> intervals{{10, 50}, {40, 80}, {5, 80}};
  sort_intervals_by_top_desc(intervals);
  EXPECT_EQ(intervals, (std::vector<Band>{{40, 80}, {5, 80}, {10, 50}}));
}

TEST(PageOrderingsTest, WidthFilterAndFurnitureSize) {
  std::vector<tables::detect_rects::RectBox> boxes{{0, 0, 120, 5}, {0, 0, 120.5f, 5}, {0, 0, kNaN, 5}};
  // Width 120 is still kept for the argument 12, and 120.5 is not. A NaN width is dropped too, so
  // the test must be one that NaN fails.
  keep_rects_within_width(boxes, 12);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].width, 120);
  std::vector<TextLine> lines{line_at(1, 1), line_at(2, 1)};
  lines[0].items[0].font_size = 12;
  lines[1].items[0].font_size = 12.5f;
  // Size 12 on a base of 10 does not count as exceeding, but 12.5 does. Only the listed lines are
  // looked at, and one large line among them is enough.
  EXPECT_FALSE(lines_exceed_font_size({0}, lines, 10));
  EXPECT_TRUE(lines_exceed_font_size({0, 1}, lines, 10));
  EXPECT_FALSE(lines_exceed_font_size({}, lines, 10));
}

TEST(PageOrderingsTest, ColumnWindowReachesTwoBeyondBothEnds) {
  std::vector<common::TextItem> items{text_at("a", 97.9f, 0), text_at("b", 98, 0), text_at("c", 201.9f, 0),
                              text_at("d", 202, 0), text_at("e", kNaN, 0)};
  // The window runs from 98 inclusive to 202 exclusive, and NaN falls outside. The indices point
  // into the input list and run parallel to the copied items.
  const auto w = items_in_column_window(items, 100, 200, 2);
  EXPECT_EQ(w.indices, (std::vector<std::size_t>{1, 2}));
  ASSERT_EQ(w.items.size(), 2u);
  EXPECT_EQ(w.items[1].text, "c");
}

TEST(PageOrderingsTest, RegionsTakeRectanglesAndRulesOfTheirRange) {
  struct Case {
    float x, width;
    bool taken;
  };
  // A negative width covers the same span as its positive twin: 400 with -120 is 280 to 400, like
  // the first case. The spans of 300 and 350 are refused although they overlap the range of 100 to
  // 300.
  const Case cases[] = {{280, 120, true}, {250, 300, false}, {50, 350, false}, {400, -120, true}, {301, 10, false}};
  std::vector<common::PageRect> rects;
  for (const auto& c : cases) rects.push_back({c.x, 0, c.width, 5, 1});
  rects.push_back({280, 0, 120, 5, 2});  // another page
  // A rule reaches its range's inner end only by overlap; past an outer end it
  // still belongs there (a ruled table's frame stands outside its cells' text).
  const std::vector<LineSegment> rules{
      {300, 0, 350, 0, 1}, {250, 0, 350, 0, 1}, {97, 0, 97, 80, 1}, {520, 0, 520, 80, 1}, {97, 0, 97, 80, 2}};
  // The rule from 300 to 350 only touches the first range's inner end and goes to the second
  // alone; the one from 250 to 350 overlaps both and appears in both. The uprights at 97 and 520
  // lie past the outer ends and are still taken.
  const auto regions = regions_for_x_ranges({{100, 300}, {300, 500}}, {}, rects, rules, 1);
  ASSERT_EQ(regions.size(), 2u);
  std::vector<float> got;
  for (const auto& r : regions[0].rects) got.push_back(r.x);
  EXPECT_EQ(got, (std::vector<float>{280, 400}));
  auto starts = [](const std::vector<LineSegment>& lines) {
    std::vector<float> out;
    for (const auto& l : lines) out.push_back(l.x1);
    return out;
  };
  EXPECT_EQ(starts(regions[0].lines), (std::vector<float>{250, 97}));
  EXPECT_EQ(starts(regions[1].lines), (std::vector<float>{300, 250, 520}));
}

TEST(PageOrderingsTest, RuleReachOpensOnlyTheOuterEnds) {
  // lowest() is needed for the open left end, because min() of a float is the smallest positive
  // normal value, not the most negative one.
  constexpr float kLow = std::numeric_limits<float>::lowest(), kHigh = std::numeric_limits<float>::max();
  const std::vector<ColumnRange> three{{50, 200}, {200, 350}, {350, 500}};
  EXPECT_EQ(rule_reach(three, 0), (ColumnRange{kLow, 200}));
  EXPECT_EQ(rule_reach(three, 1), (ColumnRange{200, 350}));
  EXPECT_EQ(rule_reach(three, 2), (ColumnRange{350, kHigh}));
  // A single column has two outer ends, so its reach is unbounded both ways.
  EXPECT_EQ(rule_reach({{50, 500}}, 0), (ColumnRange{kLow, kHigh}));
}

TEST(PageOrderingsTest, HorizontalExtent) {
  EXPECT_EQ(markdown::items_horizontal_extent({}), 1.0f);
  // Measured from the leftmost start, 10, to the rightmost end, 70. An empty list or a lone item
  // without text gives 1, not 0.
  EXPECT_EQ(markdown::items_horizontal_extent({text_at("ab", 10, 0), text_at("abcd", 50, 0)}), 60.0f);
  EXPECT_EQ(markdown::items_horizontal_extent({text_at("", 10, 0)}), 1.0f);
}

}  // namespace
}  // namespace folioscan::markdown
