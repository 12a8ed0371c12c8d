// The scaling and rounding of sampled rectangles, and the weighting of the mean.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/screen/screen_sampler.h"

namespace {

TEST(ScreenRect, ScalesRoundsAndSkipsEmpty) {
  struct Case {
    platform::screen::LogicalRect rect;
    double scale;
    std::optional<platform::screen::ScreenRect> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each rectangle is x, y, width, height, multiplied by the scale and moved by the origin (10,
  // 20) passed below. Halves round away from zero: 0.2 * 2.5 = 0.5 becomes width 1, and y 2.5
  // becomes 3, so top is 23. A width that rounds to 0 or is negative gives no rectangle, a NaN x
  // counts as 0, and 1e12 saturates instead of overflowing.
  const Case cases[] = {
      {{0, 0, 0.2, 2}, 1.0, std::nullopt},
      {{0, 0, 0.2, 2}, 2.5, platform::screen::ScreenRect{10, 20, 1, 5}},
      {{1.5, 2.5, 3, 4}, 1.0, platform::screen::ScreenRect{12, 23, 3, 4}},
      {{-3, -1, 2, 2}, 1.0, platform::screen::ScreenRect{7, 19, 2, 2}},
      {{nan, 0, 2, 2}, 1.0, platform::screen::ScreenRect{10, 20, 2, 2}},
      {{0, 0, -2, 2}, 1.0, std::nullopt},
      {{1e12, 0, 2, 2}, 1.0, platform::screen::ScreenRect{std::numeric_limits<std::int32_t>::max(), 20, 2, 2}},
  };
  for (const auto& c : cases) {
    auto r = platform::screen::to_screen_rect(c.rect, c.scale, 10, 20);
    ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.rect[0] << " " << c.rect[2];
    if (r) {
      EXPECT_EQ(r->left, c.expected->left);
      EXPECT_EQ(r->top, c.expected->top);
      EXPECT_EQ(r->width, c.expected->width);
      EXPECT_EQ(r->height, c.expected->height);
    }
  }
}

TEST(ScreenRect, MeanWeightsByPixelCount) {
  platform::screen::ColourSums sums;
  // With no pixels there is no mean, which keeps the division by zero out.
  EXPECT_FALSE(sums.mean());
  // One white pixel and three black ones.
  sums.red = sums.green = sums.blue = 255;
  sums.pixels = 4;
  // 255 / 4 is exactly 63.75 in binary, so comparing doubles for equality holds.
  EXPECT_EQ(*sums.mean(), (platform::screen::MeanColour{63.75, 63.75, 63.75}));
}

}  // namespace
