// The box of a shown run: the axis-aligned box around the parallelogram its
// glyph band covers in page space, and the direction of its baseline.
#pragma once

#include "folioscan/extractor/matrix.h"

namespace folioscan::extractor {

struct RunBox {
  float x = 0, y = 0, width = 0, height = 0;
  float rotation = 0;  // baseline direction in degrees, [0, 360)
  bool measured_width = false;
};

// Direction of (x, y) in degrees in [0, 360); 0 for the zero vector; a value
// within 0.01 of a whole number is that number.
float run_angle_degrees(float x, float y);

// `m` is the run matrix (text rendering matrix x CTM); the run is `advance`
// long in text space when the font has widths, else `fallback_width`.
RunBox text_run_box(const Matrix& m, bool has_widths, float advance, float fallback_width, float font_size,
                    float horizontal_scaling);

}  // namespace folioscan::extractor
