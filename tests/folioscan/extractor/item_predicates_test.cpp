// The upright test and the page origin shift.
#include "folioscan/extractor/item_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace folioscan::extractor {
namespace {

// measured_width is set so that the given width counts as a real one.
common::TextItem box_item(float x, float y, float w, float h, float rotation = 0) {
  common::TextItem it;
  it.x = x, it.y = y, it.width = w, it.height = h, it.rotation = rotation;
  it.measured_width = true;
  return it;
}

// The limit is 45 degrees either way, inclusive, and full turns do not matter: 315 is the same as
// -45 and passes, 314 does not. NaN counts as not upright.
TEST(ItemPredicates, UprightRotations) {
  for (float r : {0.0f, -30.0f, 45.0f, 315.0f, 360.0f, -360.0f}) EXPECT_TRUE(is_upright_rotation(r)) << r;
  for (float r : {46.0f, 90.0f, 180.0f, 314.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(is_upright_rotation(r)) << r;
  }
}

TEST(ItemPredicates, ShiftPageOrigin) {
  std::vector<common::TextItem> items{box_item(100, 200, 10, 10)};
  std::vector<common::PageRect> rects{common::PageRect{1, 2, 3, 4, 1}};
  std::vector<common::PageSegment> segs{common::PageSegment{0, 0, 10, 10, 1, 1}};
  // An origin of 0, 0 moves nothing.
  shift_page_origin(0, 0, 612, 792, items, rects, segs, common::PageRotation::Upright);
  EXPECT_EQ(items[0].x, 100);
  // On a turned page the origin's parts swap axes: x becomes 100 - 20 = 80 and y becomes 200 + 10
  // = 210. Sizes stay as they are.
  shift_page_origin(10, 20, 612, 792, items, rects, segs, common::PageRotation::Ccw);
  EXPECT_EQ(items[0].x, 80);
  EXPECT_EQ(items[0].y, 210);
  EXPECT_EQ(rects[0].x, -19);
  EXPECT_EQ(rects[0].width, 3);
  EXPECT_EQ(segs[0].x2, -10);
  EXPECT_EQ(segs[0].y2, 20);
  // Cw uses the opposite signs, which undoes the Ccw shift.
  shift_page_origin(10, 20, 612, 792, items, rects, segs, common::PageRotation::Cw);
  EXPECT_EQ(items[0].x, 100);
  EXPECT_EQ(items[0].y, 200);
}

}  // namespace
}  // namespace folioscan::extractor
