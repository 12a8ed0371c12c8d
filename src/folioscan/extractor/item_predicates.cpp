// The upright-rotation test and the page origin shift.
#include "folioscan/extractor/item_predicates.h"

#include <cmath>

namespace folioscan::extractor {
namespace {

// Items turned by more than this from upright do not count as upright.
constexpr float kUprightSlack = 45.0f;

}  // namespace

bool is_upright_rotation(float rotation) {
  float r = std::fmod(rotation, 360.0f);
  if (r < 0) r += 360.0f;
  return r <= kUprightSlack || r >= 360.0f - kUprightSlack;
}

void shift_page_origin(float x0, float y0, float /*x1*/, float /*y1*/, std::vector<common::TextItem>& items,
                       std::vector<common::PageRect>& rects, std::vector<common::PageSegment>& segments, common::PageRotation rotation) {
  float dx = 0, dy = 0;
  if (rotation == common::PageRotation::Upright) {
    dx = -x0, dy = -y0;
  } else if (rotation == common::PageRotation::Ccw) {
    dx = -y0, dy = x0;
  } else {
    dx = y0, dy = -x0;
  }
  if (dx == 0 && dy == 0) return;
  for (auto& it : items) it.x += dx, it.y += dy;
  for (auto& r : rects) r.x += dx, r.y += dy;
  for (auto& s : segments) s.x1 += dx, s.x2 += dx, s.y1 += dy, s.y2 += dy;
}

}  // namespace folioscan::extractor
