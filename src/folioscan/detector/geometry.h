// Double-precision geometry of the content scans: matrices in the PDF
// convention and the box around a transformed rectangle.
#pragma once

#include <optional>

namespace folioscan::detector {

// [a b c d e f]; a point (x, y) maps to (a x + c y + e, b x + d y + f).
struct Matrix64 {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  friend bool operator==(const Matrix64&, const Matrix64&) = default;
};

// Two corners, not necessarily ordered.
struct Rectangle {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// The box (least x, least y, greatest x, greatest y) around the rectangle's
// four corners under `m`; nothing when any mapped coordinate is not finite.
std::optional<Rectangle> transform_bbox(const Matrix64& m, const Rectangle& r);

}  // namespace folioscan::detector
