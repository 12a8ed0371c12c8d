// Small tests and counts the layout stage makes over a page's items: margin
// page numbers, column sides and positions, boxes that hold items, line pitch
// and the run of wide lines, and the reading-order side test.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::layout {

// The page's body band: a y above the top margin or below the bottom margin
// lies in a margin.
inline constexpr float kTopMargin = 720.0f;
inline constexpr float kBottomMargin = 100.0f;

// A page number standing alone in the top or bottom margin: 1 to 4 ASCII
// digits (white space around them trimmed) on a text or form-field item whose
// y lies above 720 or below 100 (a NaN y counts as outside the body band).
std::optional<std::uint32_t> margin_page_number(const common::TextItem& item);

// With `centre`: the item's centre lies right of t; otherwise it starts at or
// right of t.
bool item_right_of(bool centre, float t, const common::TextItem& item);

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Slack on every side of a box when testing whether it holds a point.
inline constexpr float kBoxSlack = 2.0f;
// The item's bottom centre lies in none of the boxes; a margin page number is
// never outside.
bool item_outside_boxes(const std::vector<Box>& boxes, const common::TextItem& item);

// With `by_y` ordered by the items' y ascending: how many of them lie more
// than 3 units below the target item.
std::uint64_t count_lower_items(const std::vector<std::uint64_t>& by_y, const std::vector<common::TextItem>& items,
                                std::uint64_t target);

// The mean distance between neighbouring lines, from the lines' y values; 0
// for fewer than two lines.
float mean_line_pitch(std::vector<float> line_ys);

// At least one numeric character and no letter.
bool is_numeric_without_letters(std::string_view text);

inline constexpr std::uint8_t kLeftColumn = 0;
inline constexpr std::uint8_t kRightColumn = 1;
inline constexpr std::uint8_t kNeitherColumn = 2;
// Which outer quarter of its page's extent (page -> left, right) the item's
// centre lies in; neither for a page without an extent or one narrower than
// 26 font sizes.
std::uint8_t column_side(const std::map<std::uint32_t, std::pair<float, float>>& extents,
                         const std::vector<common::TextItem>& items, std::size_t index);

// The caller's running counts over a page's lines, all zero to begin with.
struct LineRunStats {
  bool has_previous = false;
  float previous_baseline = 0;
  std::uint64_t wide_lines = 0;
  std::uint64_t lines_seen = 0;
  std::uint64_t unraised_items = 0;
  std::uint64_t current_run = 0;
  std::uint64_t longest_run = 0;
  float previous_size = 0;
};
// A line at least this share of the column width wide counts as wide.
inline constexpr float kWideLineShare = 0.45f;
// Lines further apart than this many sizes break the run of wide lines.
inline constexpr float kRunBreakSizes = 2.5f;
void observe_line(LineRunStats& stats, const std::vector<const common::TextItem*>& line, std::pair<float, float> bounds,
                  float column_width);

// The y of every item but image placeholders.
std::vector<float> non_image_item_ys(const std::vector<common::TextItem>& items);

}  // namespace folioscan::layout

namespace folioscan::layout::reading_order {

// The captured values of the side test: items at or below `y_bound` whose
// centre lies at or right of `x_threshold` (`right_side`) or left of it.
struct SideTest {
  float y_bound = 0;
  float x_threshold = 0;
  bool right_side = false;
};
bool item_above_and_side_test(const SideTest& test, const common::TextItem& item);
std::vector<float> side_item_ys(const std::vector<common::TextItem>& items, const SideTest& test);

}  // namespace folioscan::layout::reading_order
