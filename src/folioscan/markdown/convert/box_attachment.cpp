/*
 * Tests a text item against each box of a page until one holds it, either because its y lies
 * within the box or because its wording, width and distance pass for a caption or label just above
 * or below.
 */
#include "folioscan/markdown/convert/box_attachment.h"

#include <algorithm>
#include <cmath>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/markdown/classify/classify.h"

namespace folioscan::markdown::convert {
namespace {

namespace chars = extractor::chars;

constexpr float kReach = 20.0f;
constexpr float kSquareRatio = 18.5f;
constexpr float kWideShareOfBox = 0.75f;
constexpr float kWideMinGap = 6.0f;
constexpr float kWideGapPerSize = 1.85f;
constexpr float kWideOverlapShare = 0.8f;

bool lone_mark(std::string_view t) {
  return t == "-" || t == "*" || t == "\u2022" || t == "\u25CF" || t == "\u25CB" || t == "\u25E6";
}

bool holds(const extractor::TextItem& item, const PageBox& b) {
  const float right_edge = item.x + item.width;
  const float lo = std::isnan(right_edge) ? item.x : std::min(item.x, right_edge);
  const float hi = std::isnan(right_edge) ? item.x : std::max(item.x, right_edge);
  const float w = std::max(hi - lo, 1.0f);
  const float y = item.y;
  bool near = false;
  if (b.y0 - kReach <= y && y <= b.y1 + kReach) {
    const auto t = chars::trim(item.text);
    // Bullets and list items get no reach beyond the box, but still count when their y is inside
    // it.
    if (!t.empty() && !lone_mark(t) && !classify::is_list_item(t)) {
      const float bottom = std::min(b.y0, b.y1), top = std::max(b.y0, b.y1);
      const float d = y < bottom ? bottom - y : (y > top ? y - top : 0.0f);
      // A caption may be of any width; other text must pass the width tests below.
      if (classify::is_caption(t)) {
        near = d <= kReach;
      } else if (d <= kReach) {
        // Height counts only for unrotated items, and the size never falls below 1.
        float s = item.rotation == 0 ? item.height : item.font_size;
        s = std::max({s, item.font_size, 1.0f});
        if (kSquareRatio * s >= w) {
          near = true;
        } else {
          const float left = std::min(b.x0, b.x1), right = std::max(b.x0, b.x1);
          const float overlap = std::max(std::min(hi, right) - std::max(lo, left), 0.0f);
          // At size 10, text 200 wide exceeds 185, so it needs a box about 267 wide, a gap of at
          // most 18.5 and an overlap of 160.
          near = w <= kWideShareOfBox * std::max(right - left, 1.0f) &&
                 d <= std::min(kReach, std::max(kWideMinGap, kWideGapPerSize * s)) && overlap >= kWideOverlapShare * w;
        }
      }
    }
  }
  const bool inside = b.y0 <= y && y <= b.y1;
  const float centre = item.x + item.width / 2;
  // The horizontal test binds items inside the box's height too, so text in a neighbouring column
  // stays out.
  return (inside || near) && b.x0 - kReach <= centre && centre <= b.x1 + kReach;
}

}  // namespace

bool item_attached_to_any_box(const extractor::TextItem& item, const std::vector<PageBox>& boxes) {
  for (const auto& b : boxes)
    if (holds(item, b)) return true;
  return false;
}

}  // namespace folioscan::markdown::convert
