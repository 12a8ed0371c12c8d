// Drawn list markers: which small shapes open the line beside them.
#include "folioscan/markdown/drawn_markers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folioscan::markdown {
namespace {

common::TextItem drawn_marker_line(std::string text, float x, float y, float size = 9) {
  common::TextItem it;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.width = 5.0f * static_cast<float>(it.text.size());
  it.height = size;
  it.font_size = size;
  it.page = 1;
  return it;
}

// A filled square of side `side` whose lower-left corner is (x, y), drawn
// from the top (as Chromium's height is negative).
common::PageRect drawn_square(float x, float y, float side) { return {x, y + side, side, -side, 1}; }

struct MarkerCase {
  const char* what;
  std::vector<common::PageRect> rects;
  std::size_t opened;
};

TEST(DrawnListMarkers, SmallSquaresAtLineStartsOpenTheirItems) {
  // Two items of 9 pt text at x 71.4, baselines 684.4 and 662; Chromium's
  // squares of 3.75 stand 8 points before them, their middles 3.4 above
  // the baselines.
  const std::vector<common::TextItem> lines = {drawn_marker_line("Distribution grain metal", 71.4f, 684.4f),
                                               drawn_marker_line("wrapped on", 71.4f, 673.2f),
                                               drawn_marker_line("Often general northern", 71.4f, 662.0f)};
  const MarkerCase cases[] = {
      {"two markers", {drawn_square(59.25f, 685.9f, 3.75f), drawn_square(59.25f, 663.5f, 3.75f)}, 2},
      {"a marker drawn twice opens its line once",
       {drawn_square(59.25f, 685.9f, 3.75f), drawn_square(59.25f, 685.9f, 3.75f), drawn_square(59.25f, 663.5f, 3.75f)},
       2},
      {"a lone square is a key or a box", {drawn_square(59.25f, 685.9f, 3.75f)}, 0},
      {"squares as large as the text", {drawn_square(59.25f, 684.4f, 9), drawn_square(59.25f, 662, 9)}, 0},
      {"squares on the baseline's underside", {drawn_square(59.25f, 680, 3.75f), drawn_square(59.25f, 657.6f, 3.75f)}, 0},
      {"squares far left of the text", {drawn_square(20, 685.9f, 3.75f), drawn_square(20, 663.5f, 3.75f)}, 0},
      {"bars, not squares", {{59.25f, 685.9f, 3.75f, 1.5f, 1}, {59.25f, 663.5f, 3.75f, 1.5f, 1}}, 0},
  };
  // A chart's legend: the same keys before labels of a word or two.
  std::vector<common::TextItem> legend = {drawn_marker_line("S. Enteritidis", 71.4f, 684.4f),
                                          drawn_marker_line("Unknown", 71.4f, 662.0f)};
  EXPECT_EQ(open_drawn_list_items(legend, cases[0].rects), 0u);
  EXPECT_EQ(legend[0].text, "S. Enteritidis");
  // A line that comes as items split at its spaces counts its row's words.
  std::vector<common::TextItem> split = {drawn_marker_line("Those ", 71.4f, 684.4f),
                                         drawn_marker_line("boundary partly", 104, 684.4f),
                                         drawn_marker_line("Often general northern", 71.4f, 662.0f)};
  EXPECT_EQ(open_drawn_list_items(split, cases[0].rects), 2u);
  EXPECT_EQ(split[0].text, "\u2022  Those ");
  for (const auto& c : cases) {
    auto items = lines;
    EXPECT_EQ(open_drawn_list_items(items, c.rects), c.opened) << c.what;
    if (c.opened != 2) continue;
    EXPECT_EQ(items[0].text, "\u2022  Distribution grain metal") << c.what;
    EXPECT_FLOAT_EQ(items[0].x, 59.25f) << c.what;
    EXPECT_FLOAT_EQ(items[0].x + items[0].width, lines[0].x + lines[0].width) << c.what;
    EXPECT_EQ(items[1].text, "wrapped on") << c.what;
    EXPECT_EQ(items[2].text, "\u2022  Often general northern") << c.what;
  }
}

TEST(DrawnListMarkers, AShapeInsideALineIsNoMarker) {
  // Text of the row runs up to the squares: they stand inside lines.
  std::vector<common::TextItem> items = {drawn_marker_line("see the key", 10, 684.4f), drawn_marker_line("first", 71.4f, 684.4f),
                                         drawn_marker_line("and the box", 10, 662), drawn_marker_line("second", 71.4f, 662)};
  EXPECT_EQ(open_drawn_list_items(items, {drawn_square(59.25f, 685.9f, 3.75f), drawn_square(59.25f, 663.5f, 3.75f)}), 0u);
  EXPECT_EQ(items[1].text, "first");
}

}  // namespace
}  // namespace folioscan::markdown
