// Matrix and box arithmetic of the content scan, in double precision, on
// ordered device-space rectangles.
#pragma once

#include <algorithm>

#include "folioscan/detector/geometry.h"

namespace folioscan::detector::content_scan {

// m applied first, then n.
inline Matrix64 multiply(const Matrix64& m, const Matrix64& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d, (m.e * n.a + m.f * n.c) + n.e, (m.e * n.b + m.f * n.d) + n.f};
}

inline Rectangle intersection(const Rectangle& p, const Rectangle& q) {
  return {std::max(p.x0, q.x0), std::max(p.y0, q.y0), std::min(p.x1, q.x1), std::min(p.y1, q.y1)};
}

inline Rectangle bounding_union(const Rectangle& p, const Rectangle& q) {
  return {std::min(p.x0, q.x0), std::min(p.y0, q.y0), std::max(p.x1, q.x1), std::max(p.y1, q.y1)};
}

// Positive width and positive height (a NaN side has neither).
inline bool has_positive_extent(const Rectangle& r) { return r.x1 - r.x0 > 0 && r.y1 - r.y0 > 0; }

// Width times height is positive.
inline bool has_positive_area(const Rectangle& r) { return (r.x1 - r.x0) * (r.y1 - r.y0) > 0; }

// The two touch or overlap (shared edges count).
inline bool touches(const Rectangle& p, const Rectangle& q) {
  return p.x0 <= q.x1 && p.x1 >= q.x0 && p.y0 <= q.y1 && p.y1 >= q.y0;
}

inline double area(const Rectangle& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

}  // namespace folioscan::detector::content_scan
