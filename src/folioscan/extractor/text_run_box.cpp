// Run boxes: the baseline from the run matrix's first column, the glyph band's
// height from the part of its second column that stands across the baseline.
#include "folioscan/extractor/text_run_box.h"

#include <algorithm>
#include <cmath>

namespace folioscan::extractor {
namespace {
// Below this a matrix column is taken as collapsed.
constexpr float kDegenerateLength = 1.1920929e-7f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kSnapDegrees = 0.01f;
}  // namespace

float run_angle_degrees(float x, float y) {
  if (x == 0 && y == 0) return 0;
  float deg = std::atan2(y, x) * kDegreesPerRadian;
  auto reduce = [](float v) {
    v = std::fmod(v, 360.0f);
    if (v < 0) v += 360.0f;
    return v >= 360.0f ? 0.0f : v;
  };
  deg = reduce(deg);
  float whole = std::round(deg);
  if (std::fabs(deg - whole) <= kSnapDegrees) deg = reduce(whole);
  return deg;
}

RunBox text_run_box(const Matrix& m, bool has_widths, float advance, float fallback_width, float font_size,
                    float horizontal_scaling) {
  const float len = (has_widths ? advance : fallback_width) * std::fabs(horizontal_scaling);
  const float bx = m.a * len, by = m.b * len;  // baseline vector
  const float u = std::hypot(m.a, m.b), v = std::hypot(m.c, m.d);
  float hx = 0, hy = 0;
  const float size = std::fabs(font_size);
  if (u < kDegenerateLength) {
    hy = size;
  } else {
    // Unit normal to the baseline on the side the glyphs grow towards.
    const float cross = m.a * m.d - m.b * m.c;
    const float across = std::fabs(cross) / u;
    const float h = size * across / std::max(u, v);
    const float sign = cross < 0 ? -1.0f : 1.0f;
    hx = -m.b / u * h * sign;
    hy = m.a / u * h * sign;
  }
  const float xs[4] = {m.e, m.e + bx, m.e + hx, m.e + bx + hx};
  const float ys[4] = {m.f, m.f + by, m.f + hy, m.f + by + hy};
  RunBox box;
  box.x = *std::min_element(xs, xs + 4);
  box.y = *std::min_element(ys, ys + 4);
  box.width = *std::max_element(xs, xs + 4) - box.x;
  box.height = *std::max_element(ys, ys + 4) - box.y;
  box.rotation = run_angle_degrees(m.a, m.b);
  box.measured_width = has_widths;
  return box;
}

}  // namespace folioscan::extractor
