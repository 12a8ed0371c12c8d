// The box around a transformed rectangle.
#include "folioscan/detector/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace folioscan::detector {

// Maps all four corners and grows a box around them, since rotation or shear can make any corner
// extreme; unordered input corners still give an ordered box.
std::optional<Rectangle> transform_bbox(const Matrix64& m, const Rectangle& r) {
  const std::array<std::array<double, 2>, 4> corners{{{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}}};
  Rectangle out;
  bool first = true;
  for (const auto& [x, y] : corners) {
    const double tx = (x * m.a + y * m.c) + m.e;
    const double ty = (x * m.b + y * m.d) + m.f;
    // Tested before the min/max below, which would silently drop a NaN.
    if (!std::isfinite(tx) || !std::isfinite(ty)) return std::nullopt;
    // Seeding from the first corner keeps the zero-initialised box from pulling in the origin.
    if (first) {
      out = {tx, ty, tx, ty};
      first = false;
    } else {
      out = {std::min(out.x0, tx), std::min(out.y0, ty), std::max(out.x1, tx), std::max(out.y1, ty)};
    }
  }
  return out;
}

}  // namespace folioscan::detector
