// The framing test of drawn rectangles around rule grids, and the nested-box
// selection of the dense-rule pass.
#include "folioscan/tables/detect_lines/rect_framing.h"
#include "folioscan/support/float_nan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace folioscan::tables::detect_lines {
namespace {

using ::folioscan::testing::kNaN;

common::PageRect rect(float x, float y, float w, float h) { return common::PageRect{x, y, w, h, 1}; }

TEST(RectFramingTest, BoxWithinRectAllowsSixPoints) {
  const Box r{100, 100, 300, 200};
  EXPECT_TRUE(box_within_rect({94, 94, 306, 206}, r));
  EXPECT_FALSE(box_within_rect({93.9f, 100, 300, 200}, r));
  EXPECT_FALSE(box_within_rect({100, 100, 300, 206.1f}, r));
}

TEST(RectFramingTest, UnionBoxSkipsNaN) {
  EXPECT_EQ(union_box({{0, 0, 10, 10}, {5, -2, 20, 8}}, {0, 0, 10, 10}), (Box{0, -2, 20, 10}));
  EXPECT_EQ(union_box({}, {1, 2, 3, 4}), (Box{1, 2, 3, 4}));
  EXPECT_EQ(union_box({{kNaN, 1, 5, kNaN}}, {2, 2, 4, 4}), (Box{2, 1, 5, 4}));
  const Box from_nan = union_box({{1, 1, 2, 2}}, {kNaN, 0, 0, 0});
  EXPECT_EQ(from_nan[0], 1.0f);
}

TEST(RectFramingTest, FramesATightRectangleOnly) {
  const Box grid{100, 300, 500, 400};
  // A frame drawn just around the grid.
  const auto f = rect_frames_box(rect(90, 290, 420, 120), {grid}, grid);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->box, (Box{90, 290, 510, 410}));
  EXPECT_FLOAT_EQ(f->area, 420.0f * 120.0f);
  // Mirrored sizes are normalised.
  const auto mirrored = rect_frames_box(rect(510, 410, -420, -120), {grid}, grid);
  ASSERT_TRUE(mirrored);
  EXPECT_EQ(mirrored->box, (Box{90, 290, 510, 410}));
  // A full-page background at the origin frames nothing.
  EXPECT_FALSE(rect_frames_box(rect(0, 0, 612, 792), {grid}, grid));
  // A page-sized frame off the origin still holds far more than the grid:
  // the grid fills less than a quarter of its height.
  EXPECT_FALSE(rect_frames_box(rect(20, 20, 572, 752), {grid}, grid));
  // A rectangle that does not hold the grid.
  EXPECT_FALSE(rect_frames_box(rect(120, 290, 420, 120), {grid}, grid));
}

TEST(RectFramingTest, OtherHeldBoxesMustAlign) {
  const Box a{100, 300, 300, 400}, beside{310, 300, 500, 400}, far{100, 100, 150, 120};
  // Two grids side by side in one frame: aligned, and together they fill it.
  EXPECT_TRUE(rect_frames_box(rect(90, 290, 420, 120), {a, beside}, a));
  // A small box elsewhere in the frame is not aligned with the grid.
  EXPECT_FALSE(rect_frames_box(rect(90, 90, 420, 320), {a, far}, a));
  // More than four held boxes: a frame around a page of grids.
  std::vector<Box> many;
  for (int i = 0; i < 5; ++i) many.push_back({100.0f + 80 * static_cast<float>(i), 300, 170.0f + 80 * static_cast<float>(i), 400});
  EXPECT_FALSE(rect_frames_box(rect(90, 290, 420, 120), many, many[0]));
}

TEST(RectFramingTest, SnapTakesTheSmallestFrameOrGrows) {
  const Box grid{100, 300, 500, 400};
  const std::vector<common::PageRect> rects{rect(80, 280, 440, 140), rect(90, 290, 420, 120), common::PageRect{95, 295, 410, 110, 2}};
  const auto snapped = snap_boxes_to_enclosing_rects({grid}, rects, 1);
  ASSERT_EQ(snapped.size(), 1u);
  EXPECT_EQ(snapped[0], (Box{90, 290, 510, 410}));
  const auto bare = snap_boxes_to_enclosing_rects({grid}, {rect(0, 0, 612, 792)}, 1);
  EXPECT_EQ(bare[0], (Box{80, 280, 520, 420}));
}

TEST(RectFramingTest, BoxesInsideTheGrownRectangle) {
  const std::vector<RuleBox> boxes{{10, 20, 10, 20}, {-6, 50, 0, 40}, {0, 56.5f, 0, 10}, {0, 10, -7, 10}};
  const auto in = boxes_inside(boxes, 50, 0, -50, 40);  // left 0, right 50, bottom 0, top 40
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0].left, 10.0f);
  EXPECT_EQ(in[1].left, -6.0f);
}

TEST(RectFramingTest, AFrameHoldsAtMostFourNestedBoxes) {
  // A grid with neighbours left, right and above it, in a mirrored frame:
  // framed. A fifth box nested within 6 points of the frame makes it a
  // section frame; 6.01 out it is not nested and the grid stays framed.
  const Box grid{150, 300, 190, 350};
  const std::vector<Box> four{{100, 300, 140, 350}, grid, {200, 300, 240, 350}, {150, 360, 190, 400}};
  const common::PageRect frame = rect(250, 410, -160, -120);  // 90..250 x 290..410
  EXPECT_TRUE(rect_frames_box(frame, four, grid));
  auto with = [&](float x0) {
    auto all = four;
    all.push_back({x0, 300, x0 + 10, 350});
    return all;
  };
  EXPECT_FALSE(rect_frames_box(frame, with(84.0f), grid));
  EXPECT_TRUE(rect_frames_box(frame, with(83.99f), grid));
}

}  // namespace
}  // namespace folioscan::tables::detect_lines
