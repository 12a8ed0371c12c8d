// Line-chart regions: plotted series found among the segments and widened to
// the axis, grid and frame rules around them.
#include <gtest/gtest.h>

#include <cmath>

#include "line_page.h"

namespace folioscan::tables::detect_lines {
namespace {

using testing::LinePage;

// A series of `steps` joined segments from (x0, y0), `dx` along and rising
// by a decreasing amount each step (a concentration curve); `rise` 0 draws
// a flat run of pieces, `gap` leaves that much between the steps.
void series(LinePage& p, float x0, float y0, int steps, float dx, float rise = 20, float gap = 0) {
  float x = x0, y = y0;
  for (int i = 0; i < steps; ++i) {
    const float dy = rise * std::pow(0.8f, static_cast<float>(i));
    p.lines.push_back({x, y, x + dx, y + dy, 1});
    x += dx + gap;
    y += dy;
  }
}

// An axis box with grid lines, 100..400 x 500..650, in a frame.
void framed_axes(LinePage& p) {
  p.hline(100, 400, 500);
  p.hline(100, 400, 650);
  p.vline(100, 500, 650);
  p.vline(400, 500, 650);
  for (float y : {550.0f, 600.0f}) p.hline(100, 400, y);
  for (float x : {200.0f, 300.0f}) p.vline(x, 500, 650);
  p.hline(60, 470, 480);
  p.hline(60, 470, 680);
  p.vline(60, 480, 680);
  p.vline(470, 480, 680);
}

TEST(PlotRegionsTest, SeriesWidenToTheirAxesGridAndFrame) {
  LinePage p;
  framed_axes(p);
  series(p, 110, 510, 10, 28);
  series(p, 110, 510, 10, 28, 15);
  const auto regions = plot_regions(p.lines, 1);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0], (Box{60, 480, 470, 680}));
  EXPECT_TRUE(plot_regions(p.lines, 2).empty());  // other pages' segments do not count
}

TEST(PlotRegionsTest, WhatIsNoSeries) {
  struct Case {
    const char* what;
    int steps;
    float dx, rise, gap;
  };
  const Case cases[] = {
      {"five steps", 5, 28, 20, 0},
      {"flat pieces of a rule", 10, 28, 0, 0},
      {"steps that do not join", 10, 28, 20, 3},
      {"narrower than a chart", 10, 5, 20, 0},
  };
  for (const auto& c : cases) {
    LinePage p;
    framed_axes(p);
    series(p, 110, 510, c.steps, c.dx, c.rise, c.gap);
    EXPECT_TRUE(plot_regions(p.lines, 1).empty()) << c.what;
  }
  // A zigzag that goes back along x is no function plotted.
  LinePage z;
  for (int i = 0; i < 12; ++i) z.lines.push_back({100.0f + (i % 2) * 80.0f, 500.0f + 10.0f * i,
                                                   100.0f + ((i + 1) % 2) * 80.0f, 510.0f + 10.0f * i, 1});
  EXPECT_TRUE(plot_regions(z.lines, 1).empty());
}

TEST(PlotRegionsTest, DistantRulesAndSeparateChartsStayApart) {
  LinePage p;
  series(p, 110, 510, 8, 25);  // 200 wide: rules within 50 belong
  series(p, 400, 510, 8, 25);  // a second chart to the right
  p.hline(100, 310, 490);      // its own axis
  p.hline(100, 310, 400);      // a table rule far below
  p.vline(55, 500, 560);       // beyond the reach of the left series
  const auto regions = plot_regions(p.lines, 1);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0][0], 100.0f);
  EXPECT_EQ(regions[0][1], 490.0f);
  EXPECT_EQ(regions[0][2], 310.0f);
  EXPECT_EQ(regions[1][0], 400.0f);
}

TEST(PlotRegionsTest, APageOfCountlessSeriesIsADrawing) {
  LinePage p;
  for (int i = 0; i < 300; ++i) series(p, 10, 10.0f + 2.0f * static_cast<float>(i), 6, 12, 1);
  EXPECT_TRUE(plot_regions(p.lines, 1).empty());
}

}  // namespace
}  // namespace folioscan::tables::detect_lines
