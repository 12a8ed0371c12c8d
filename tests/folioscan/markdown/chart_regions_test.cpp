// Box attachment, the chart-box merge and the partitions at a height.
#include <gtest/gtest.h>

#include "driver_items.h"
#include "folioscan/markdown/chart_regions.h"

namespace folioscan::markdown {
namespace {

using testing::text_at;

// An item of the given width centred on x = 200.
common::TextItem centred(std::string text, float y, float width) {
  // The left edge is derived from the width, so the same width must be set on the item below or
  // its centre would move off 200.
  common::TextItem it = text_at(std::move(text), 200 - width / 2, y);
  it.width = width;
  return it;
}

TEST(ChartRegionsTest, AttachmentToABox) {
  // The box spans x 100-300 and y 100-200 with y growing upwards, so a caption at y 80 is 20 below
  // its bottom edge and one at 79 is 21 below.
  const std::vector<PageBox> box{{100, 100, 300, 200}};
  struct Case {
    const char* what;
    common::TextItem item;
    bool attached;
  };
  common::TextItem rotated = centred("a long axis title of the chart", 90, 190);
  rotated.height = 11;
  // The copy is taken before the rotation is set, so the two items differ in rotation alone and
  // their opposite results come from it.
  common::TextItem upright = rotated;
  rotated.rotation = 90;
  const Case cases[] = {
      {"caption 20 below", centred("Figure 3. Sales by region", 80, 125), true},
      {"caption 21 below", centred("Figure 3. Sales by region", 79, 125), false},
      {"wide sentence below", centred("a sentence that runs on well past the width of the chart box", 90, 300), false},
      {"bullet inside", centred("\u2022", 150, 5), true},
      {"bullet 5 below", centred("\u2022", 95, 5), false},
      {"list item below", centred("1. first", 95, 40), false},
      {"label left, centre 15 out", text_at("Q1", 80, 150), true},
      {"label left, centre 25 out", text_at("Q1", 70, 150), false},
      {"upright wide label near", upright, true},
      {"rotated label by its size", rotated, false},
      {"far above", centred("x", 260, 5), false},
  };
  for (const auto& c : cases) EXPECT_EQ(item_attached_to_box(c.item, box), c.attached) << c.what;
  // Without boxes nothing is attached, even at a spot inside the box used above.
  EXPECT_FALSE(item_attached_to_box(centred("x", 150, 5), {}));
}

TEST(ChartRegionsTest, PartitionsAtAHeight) {
  const std::vector<PageBox> box{{0, 0, 50, 50}};
  std::vector<common::TextItem> items{text_at("a", 200, 100), text_at("b", 200, 90), text_at("c", 10, 100),
                              text_at("d", 200, std::nanf(""))};
  // The limit is strict and a NaN height fails the comparison, so "b" and "d" both go to the rest.
  auto [above, rest] = split_items_above(items, 90, box);
  ASSERT_EQ(above.size(), 2u);  // "b" sits at the limit: not above
  EXPECT_EQ(above[0].text, "a");
  EXPECT_EQ(above[1].text, "c");  // the box lies below it: not attached
  // Both splits return the upper part first, so the items below the limit are the second result
  // here.
  auto [others, below] = split_items_below(items, 95, box);
  ASSERT_EQ(below.size(), 2u);  // a NaN height counts as below
  EXPECT_EQ(below[0].text, "b");
  EXPECT_EQ(below[1].text, "d");
  EXPECT_EQ(others.size(), 2u);
}

TEST(ChartRegionsTest, MergeJoinsBoxesWithinThreeAndDropsLineBoxesOffAGutter) {
  // The third box has its corners swapped: put in order it spans x 12-22, a gap of 2 from the
  // first, and the two join as 0-22. The joined box comes after the untouched one.
  const auto merged = merge_chart_boxes({{0, 0, 10, 10}, {100, 100, 110, 110}, {22, 10, 12, 0}},
                                        {{300, 300, 400, 400}}, {});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].x0, 100);
  EXPECT_EQ(merged[1].x0, 0);
  EXPECT_EQ(merged[1].x1, 22);
}

TEST(ChartRegionsTest, APlottedSeriesIsAChartOffAnyGutter) {
  // Eight joined rising steps over an axis line, with a legend label: the
  // page's chart region holds both; without the series there is none.
  std::vector<LineSegment> segments{{100, 500, 300, 500, 1}};
  const std::vector<common::TextItem> items{text_at("1996", 80, 560), text_at("Prose below the chart.", 100, 300)};
  // The axis line alone makes no chart, so the region found later is due to the steps.
  EXPECT_TRUE(chart_regions_by_page(items, {}, segments).empty());
  float y = 500;
  for (int i = 0; i < 8; ++i) {
    // The rises shrink from 10 to 3, and each step starts where the last ended. They add up to 52,
    // so the series climbs from 500 to 552, just under the label at 560 and far above the prose at
    // 300.
    const float x = 100.0f + 25.0f * static_cast<float>(i), rise = 10.0f - static_cast<float>(i);
    segments.push_back({x, y, x + 25, y + rise, 1});
    y += rise;
  }
  const auto regions = chart_regions_by_page(items, {}, segments);
  // These assertions stop the test before at(1) could throw on a page without regions.
  ASSERT_EQ(regions.count(1), 1u);
  ASSERT_EQ(regions.at(1).size(), 1u);
  EXPECT_TRUE(item_attached_to_box(items[0], regions.at(1)));
  EXPECT_FALSE(item_attached_to_box(items[1], regions.at(1)));
}

}  // namespace
}  // namespace folioscan::markdown
