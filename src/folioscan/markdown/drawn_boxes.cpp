#include "folioscan/markdown/drawn_boxes.h"

#include <algorithm>

#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::markdown {
namespace {

PageBox drawn_box_of(float x0, float y0, float x1, float y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

bool drawn_boxes_touch(const PageBox& a, const PageBox& b) {
  return a.x0 <= b.x1 + kDrawnTouchSlack && b.x0 <= a.x1 + kDrawnTouchSlack && a.y0 <= b.y1 + kDrawnTouchSlack &&
         b.y0 <= a.y1 + kDrawnTouchSlack;
}

constexpr int kMaxGatherPasses = 4;

// One pass: the union of touching shapes; the cap on shapes bounds the pairs.
std::vector<PageBox> gather_drawn_once(const std::vector<PageBox>& shapes) {
  const std::size_t n = shapes.size();
  tables::detect_rects::UnionFind sets(n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (drawn_boxes_touch(shapes[i], shapes[j])) sets.unite(i, j);
  std::vector<PageBox> merged;
  std::vector<std::size_t> slot(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = sets.find(i);
    if (slot[r] == n) {
      slot[r] = merged.size();
      merged.push_back(shapes[i]);
      continue;
    }
    PageBox& m = merged[slot[r]];
    m = drawn_box_of(std::min(m.x0, shapes[i].x0), std::min(m.y0, shapes[i].y0), std::max(m.x1, shapes[i].x1),
               std::max(m.y1, shapes[i].y1));
  }
  return merged;
}

}  // namespace

PageBoxMap drawn_shapes_by_page(const std::vector<PageRect>& rects, const std::vector<LineSegment>& segments,
                                const PageBoxMap& image_boxes) {
  PageBoxMap out = image_boxes;
  for (const auto& r : rects) out[r.page].push_back(drawn_box_of(r.x, r.y, r.x + r.width, r.y + r.height));
  for (const auto& s : segments) out[s.page].push_back(drawn_box_of(s.x1, s.y1, s.x2, s.y2));
  for (auto it = out.begin(); it != out.end();) it = it->second.size() > kMaxDrawnShapes ? out.erase(it) : ++it;
  return out;
}

std::vector<PageBox> gather_drawn_boxes(std::vector<PageBox> shapes) {
  // Two gathered boxes may touch once grown (a shape inside a frame reaches
  // it only through the frame's whole box): gather again until none do, a
  // few passes at most.
  for (int pass = 0; pass < kMaxGatherPasses; ++pass) {
    auto merged = gather_drawn_once(shapes);
    const bool done = merged.size() == shapes.size();
    shapes = std::move(merged);
    if (done) break;
  }
  return shapes;
}

}  // namespace folioscan::markdown
