// Small tests and counts of the layout stage.
#include "folioscan/layout/layout_routines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_routines.h"
#include "folioscan/extractor/item_text_utils.h"

namespace folioscan::layout {
namespace {

// Answers small questions about page items from their position, width and text, keeping no state
// here. Centres mostly rest on the effective item width, and the box test asks the page number
// test first, so margin numbers are settled before any box is looked at. The line observer is the
// one routine with memory: its running counts live in the caller's stats, and each call compares a
// line with the one passed before it, so lines must arrive in page order.
constexpr std::size_t kMaxPageNumberDigits = 4;
constexpr float kLowerItemGap = 3.0f;
constexpr float kMinColumnSizes = 26.0f;

float centre_x(const common::TextItem& item) { return item.x + extractor::effective_item_width(item) * 0.5f; }

}  // namespace

std::optional<std::uint32_t> margin_page_number(const common::TextItem& item) {
  if (item.kind != common::TextItemKind::Text && item.kind != common::TextItemKind::FormField) return std::nullopt;
  const std::string_view t = extractor::chars::trim(item.text);
  // The length is checked before the digits are read, so n stays at most 9999 and cannot overflow.
  // Leading zeros are accepted: "007" gives 7.
  if (t.empty() || t.size() > kMaxPageNumberDigits) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // Both limits belong to the body, so a number at exactly 100 or 720 is refused.
  if (item.y >= kBottomMargin && item.y <= kTopMargin) return std::nullopt;
  return n;
}

bool item_right_of(bool centre, float t, const common::TextItem& item) { return centre ? centre_x(item) > t : item.x >= t; }

bool item_outside_boxes(const std::vector<Box>& boxes, const common::TextItem& item) {
  if (margin_page_number(item)) return false;
  // The stored width is used here, not the effective width that centre_x takes.
  const float cx = item.x + item.width * 0.5f, y = item.y;
  for (const Box& b : boxes)
    if (b.x0 - kBoxSlack <= cx && cx <= b.x1 + kBoxSlack && b.y0 - kBoxSlack <= y && y <= b.y1 + kBoxSlack) return false;
  return true;
}

std::uint64_t count_lower_items(const std::vector<std::uint64_t>& by_y, const std::vector<common::TextItem>& items,
                                std::uint64_t target) {
  const float limit = items[target].y - kLowerItemGap;
  // The binary search relies on by_y being sorted. For a target at y 100 the limit is 97, and an
  // item at exactly 97 is counted.
  auto it = std::partition_point(by_y.begin(), by_y.end(), [&](std::uint64_t i) { return items[i].y <= limit; });
  return static_cast<std::uint64_t>(it - by_y.begin());
}

float mean_line_pitch(std::vector<float> line_ys) {
  if (line_ys.size() < 2) return 0;
  common::sort_f32_asc(line_ys);
  // Only the outermost lines matter: 700, 688 and 676 give 24 / 2 = 12. Lines sharing a y still
  // count, which lowers the mean.
  return (line_ys.back() - line_ys.front()) / static_cast<float>(line_ys.size() - 1);
}

bool is_numeric_without_letters(std::string_view text) {
  bool numeric = false;
  for (char32_t c : extractor::chars::to_u32(text)) {
    if (extractor::chars::is_letter(c)) return false;
    numeric = numeric || extractor::chars::is_digit(c);
  }
  return numeric;
}

std::uint8_t column_side(const std::map<std::uint32_t, std::pair<float, float>>& extents,
                         const std::vector<common::TextItem>& items, std::size_t index) {
  const common::TextItem& item = items.at(index);
  auto e = extents.find(item.page);
  if (e == extents.end()) return kNeitherColumn;
  const auto [left, right] = e->second;
  const float extent = right - left;
  // At font size 10 the extent must reach 260 before a side is given.
  if (kMinColumnSizes * item.font_size > extent) return kNeitherColumn;
  const float centre = centre_x(item), quarter = extent * 0.25f;
  // For an extent from 50 to 550 the quarter is 125: centres up to 175 are left, those from 425 on
  // are right, and the rest are neither.
  if (left + quarter >= centre) return kLeftColumn;
  if (centre >= right - quarter) return kRightColumn;
  return kNeitherColumn;
}

void observe_line(LineRunStats& stats, const std::vector<const common::TextItem*>& line, std::pair<float, float> bounds,
                  float column_width) {
  if (line.empty()) return;
  stats.lines_seen += 1;
  for (const common::TextItem* it : line) stats.unraised_items += it->rise == 0;
  // The first item stands for the whole line; taking off its rise keeps a raised or lowered first
  // item from shifting the baseline.
  const float baseline = extractor::rotated_baseline(*line.front()) - line.front()->rise;
  float size = 1.0f;
  for (const common::TextItem* it : line) size = std::fmax(size, it->rotation == 0 ? it->height : it->font_size);
  // The larger size of the two lines sets the allowed gap: at size 10, a distance over 25 ends the
  // run before this line is judged.
  if (stats.has_previous && std::fabs(stats.previous_baseline - baseline) > std::fmax(stats.previous_size, size) * kRunBreakSizes)
    stats.current_run = 0;
  // Stored for narrow lines too, so the next gap is measured from the line just before it, wide or
  // not.
  stats.has_previous = true;
  stats.previous_baseline = baseline;
  stats.previous_size = size;
  float start = std::numeric_limits<float>::infinity(), end = -std::numeric_limits<float>::infinity();
  for (const common::TextItem* it : line) {
    // Each item is clipped to the column, so text reaching into a neighbouring column adds no
    // width. A line wholly outside gives a negative span, which is raised to 0 below.
    start = std::fmin(start, std::fmax(it->x, bounds.first));
    end = std::fmax(end, std::fmin(it->x + extractor::effective_item_width(*it), bounds.second));
  }
  if (std::fmax(end - start, 0.0f) >= kWideLineShare * column_width) {
    stats.wide_lines += 1;
    stats.current_run += 1;
    stats.longest_run = std::max(stats.longest_run, stats.current_run);
  } else {
    stats.current_run = 0;
  }
}

std::vector<float> non_image_item_ys(const std::vector<common::TextItem>& items) {
  return extractor::item_ys(items, [](const common::TextItem& it) { return it.kind != common::TextItemKind::Image; });
}

}  // namespace folioscan::layout

namespace folioscan::layout::reading_order {

bool item_above_and_side_test(const SideTest& test, const common::TextItem& item) {
  if (!(item.y <= test.y_bound)) return false;
  const float centre = item.x + extractor::effective_item_width(item) * 0.5f;
  // The left side is the exact negation of the right, so an item that passes the y test falls on
  // just one side, a NaN centre on the left.
  return test.right_side ? centre >= test.x_threshold : !(centre >= test.x_threshold);
}

std::vector<float> side_item_ys(const std::vector<common::TextItem>& items, const SideTest& test) {
  return extractor::item_ys(items, [&](const common::TextItem& it) { return item_above_and_side_test(test, it); });
}

}  // namespace folioscan::layout::reading_order
