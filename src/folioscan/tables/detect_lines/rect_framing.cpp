/*
 * Picks, for each box of rules, the drawn rectangle that frames it, or pads the box when none
 * does. Each box is tried against every rectangle of its page: the boxes nested in the rectangle
 * are gathered, then tested for number, alignment with the box in question and how much of the
 * rectangle they fill. The smallest rectangle to pass wins. Nothing is kept between calls, and the
 * union and nesting helpers also serve callers that need only those steps.
 */
#include "folioscan/tables/detect_lines/rect_framing.h"

#include <algorithm>
#include <cmath>

namespace folioscan::tables::detect_lines {
namespace {

// Edge slack of the holding tests.
constexpr float kHoldSlack = 6.0f;
// A rectangle holding more grids than this is a page or section frame.
constexpr std::size_t kMaxFramedBoxes = 4;
// The grids must fill a quarter of the rectangle's height and half its width.
constexpr float kHeightFillTimes = 4.0f, kWidthFillTimes = 2.0f;
// A rectangle starting this close to the page origin is the page background.
constexpr float kOriginReach = 5.0f;

// A negative size means the corner given is the far one: x 100 with width -40 becomes 60 to 100.
Box normalised(const common::PageRect& r) {
  const float x0 = r.width < 0 ? r.x + r.width : r.x;
  const float y0 = r.height < 0 ? r.y + r.height : r.y;
  return {x0, y0, x0 + std::fabs(r.width), y0 + std::fabs(r.height)};
}

float min_or(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::fmin(a, b); }
float max_or(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::fmax(a, b); }

// A NaN size of b takes c's.
float half_smaller(float b_size, float c_size) {
  if (std::isnan(b_size)) b_size = c_size;
  return 0.5f * std::fmin(b_size, c_size);
}

// A negative overlap is the gap between the boxes. With equal heights and y ranges, boxes at x 0
// to 100 and 140 to 240 share a row, as the gap of 40 is within half the smaller width, 50.
bool aligned(const Box& b, const Box& c) {
  const float hh = half_smaller(b[3] - b[1], c[3] - c[1]);
  const float hw = half_smaller(b[2] - b[0], c[2] - c[0]);
  const float y_overlap = std::fmin(c[3], b[3]) - std::fmax(c[1], b[1]);
  const float x_overlap = std::fmin(c[2], b[2]) - std::fmax(c[0], b[0]);
  const bool same_row = std::fmax(y_overlap, 0.0f) >= hh && std::fmax(-x_overlap, 0.0f) <= hw;
  const bool same_column = std::fmax(-y_overlap, 0.0f) <= hh && std::fmax(x_overlap, 0.0f) >= hw;
  return same_row || same_column;
}

// A box no rectangle frames is taken with this margin around it.
constexpr float kUnframedPad = 20.0f;

}  // namespace

bool box_within_rect(const Box& b, const Box& r) {
  return r[0] <= b[0] + kHoldSlack && r[2] >= b[2] - kHoldSlack && r[1] <= b[1] + kHoldSlack &&
         r[3] >= b[3] - kHoldSlack;
}

Box union_of(const Box& a, const Box& b) {
  return {min_or(a[0], b[0]), min_or(a[1], b[1]), max_or(a[2], b[2]), max_or(a[3], b[3])};
}

Box union_box(std::vector<Box> boxes, Box start) {
  for (const Box& b : boxes) start = union_of(start, b);
  return start;
}

std::optional<FramingRect> rect_frames_box(const common::PageRect& rect, const std::vector<Box>& candidates, const Box& c) {
  const Box r = normalised(rect);
  const float w = std::fabs(rect.width), h = std::fabs(rect.height);
  // The candidates nested in the rectangle.
  std::vector<RuleBox> rule_boxes;
  rule_boxes.reserve(candidates.size());
  // RuleBox takes left, right, bottom, top, so the middle two coordinates swap here and swap back
  // below. The values stay exact, which lets `b != c` recognise the box itself.
  for (const Box& b : candidates) rule_boxes.push_back({b[0], b[2], b[1], b[3]});
  std::vector<Box> held;
  for (const RuleBox& b : boxes_inside(rule_boxes, rect.x, rect.y, rect.width, rect.height))
    held.push_back({b.left, b.bottom, b.right, b.top});
  if (held.empty() || held.size() > kMaxFramedBoxes) return std::nullopt;
  for (const Box& b : held)
    if (b != c && !aligned(b, c)) return std::nullopt;
  // Copied in a statement of its own, because the next one moves `held` away.
  const Box first = held.front();
  const Box u = union_box(std::move(held), first);
  // The fill tests are negated so that a NaN size fails them. A rectangle 300 wide and 200 high
  // needs a union at least 150 wide and 50 high.
  if (!box_within_rect(c, r) || !((u[3] - u[1]) * kHeightFillTimes >= h) || !((u[2] - u[0]) * kWidthFillTimes >= w)) return std::nullopt;
  if (r[0] < kOriginReach && r[1] < kOriginReach) return std::nullopt;
  return FramingRect{r, w * h};
}

std::vector<Box> snap_boxes_to_enclosing_rects(std::vector<Box> boxes, const std::vector<common::PageRect>& rects,
                                               std::uint32_t page) {
  std::vector<Box> out;
  out.reserve(boxes.size());
  // Candidates are the boxes as passed in, never the snapped ones, so order does not affect the
  // outcome. Boxes sharing a frame each yield it, leaving duplicates in the result.
  for (const Box& c : boxes) {
    std::optional<FramingRect> best;
    for (const auto& r : rects) {
      if (r.page != page) continue;
      auto f = rect_frames_box(r, boxes, c);
      if (f && (!best || total_less(f->area, best->area))) best = f;
    }
    out.push_back(best ? best->box : Box{c[0] - kUnframedPad, c[1] - kUnframedPad, c[2] + kUnframedPad, c[3] + kUnframedPad});
  }
  return out;
}

std::vector<RuleBox> boxes_inside(const std::vector<RuleBox>& boxes, float x, float y, float w, float h) {
  const float left = w < 0 ? x + w : x, bottom = h < 0 ? y + h : y;
  const float right = left + std::fabs(w), top = bottom + std::fabs(h);
  std::vector<RuleBox> out;
  // A box with a NaN coordinate fails a comparison and is dropped.
  for (const auto& b : boxes)
    if (b.left >= left - kHoldSlack && b.right <= right + kHoldSlack && b.bottom >= bottom - kHoldSlack &&
        b.top <= top + kHoldSlack)
      out.push_back(b);
  return out;
}

}  // namespace folioscan::tables::detect_lines
